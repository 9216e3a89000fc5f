// Appended to the core's JavaScript (--post-js): the buffer of its memory as
// it stands now. Memory grows when a call needs more, on whichever thread
// makes the call, so callers take their views of it afresh after each call.
Module['memoryBuffer'] = function () {
  return wasmMemory.buffer;
};
