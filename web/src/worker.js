// The page's worker: it holds the opened image in the core's memory and
// answers the page's requests one after the other, in the order they came.
//
// From the page:
//   { type: 'open', file }
//   { type: 'preview', id, x, y, width, height, light, dark, method, original }
//   { type: 'download', light, dark, method, cancel }   cancel: an Int32Array
//       over a SharedArrayBuffer whose element 0 the page sets to stop the
//       run, or null where the page is not isolated (the page then ends the
//       worker instead)
// To the page:
//   { type: 'ready', threads }
//   { type: 'opened', width, height, channels, name }
//   { type: 'preview', id, x, y, width, height, pixels }   pixels: RGBA
//   { type: 'progress', done, total } and { type: 'encoding', filterMs } during a
//       download (filterMs: the full run's time)
//   { type: 'downloaded', blob, name }, { type: 'cancelled' }
//   { type: 'failed', request, message }
import { Core, Status } from './core.js';
import { decodeImage } from './decode.js';
import { downloadName } from './downloadName.js';
import { encodePng } from './encode.js';
import { ImageError } from './imageError.js';

const noMemory =
  'There is not enough memory for this image. Close other tabs, or use a smaller image.';

let core = null;
// The opened image: { pointer, width, height, channels, name } in the core's
// memory, and the scratches its previews keep.
let image = null;
let scratches = { pointer: 0, count: 0 };

const failure = (request, message) => ({ type: 'failed', request, message });

function closeImage() {
  if (image) {
    core.release(image.pointer);
    image = null;
  }
}

async function open({ file }) {
  const { width, height, channels, data } = await decodeImage(file);
  // The image open so far stays until the new one is in place.
  const pointer = core.allocate(width * height * channels);
  if (pointer === 0) {
    throw new ImageError(noMemory);
  }
  core.bytes(pointer, data.length).set(data);
  closeImage();
  image = { pointer, width, height, channels, name: file.name };
  return { type: 'opened', width, height, channels, name: file.name };
}

function preview(request) {
  if (!image) {
    return null;
  }
  const { width, height } = request;
  const length = width * height * 4;
  const out = core.allocate(length);
  if (out === 0) {
    throw new ImageError(noMemory);
  }
  try {
    const settings = request.original ? { light: 0, dark: 0, method: 1 } : request;
    const status = core.preview(image, settings, request, out, scratches);
    if (status === Status.noMemory) {
      throw new ImageError(noMemory);
    }
    if (status !== Status.ok) {
      throw new Error(`the preview failed (status ${status})`);
    }
    const pixels = new Uint8ClampedArray(length);
    pixels.set(core.bytes(out, length));
    return { type: 'preview', id: request.id, x: request.x, y: request.y, width, height, pixels: pixels.buffer };
  } finally {
    core.release(out);
  }
}

// Filters the image into a block of its own (the original stays for the
// preview, and is what a cancel goes back to) and encodes it. Progress goes
// to the page at most every 50 ms.
function download(request) {
  if (!image) {
    return null;
  }
  const length = image.width * image.height * image.channels;
  const filtered = core.allocate(length);
  if (filtered === 0) {
    throw new ImageError(noMemory);
  }
  try {
    let reported = 0;
    const onProgress = (done, total) => {
      const now = performance.now();
      if (now - reported >= 50) {
        reported = now;
        postMessage({ type: 'progress', done, total });
      }
    };
    const isCancelled = () => request.cancel !== null && Atomics.load(request.cancel, 0) !== 0;
    const started = performance.now();
    const status = core.filter(image, filtered, request, onProgress, isCancelled);
    const filterMs = performance.now() - started;
    if (status === Status.cancelled) {
      return { type: 'cancelled' };
    }
    if (status === Status.noMemory) {
      throw new ImageError(noMemory);
    }
    if (status !== Status.ok) {
      throw new Error(`the filter failed (status ${status})`);
    }
    postMessage({ type: 'encoding', filterMs });
    const blob = encodePng(core.bytes(filtered, length), image.width, image.height, image.channels);
    return { type: 'downloaded', blob, name: downloadName(image.name) };
  } finally {
    core.release(filtered);
  }
}

const handlers = { open, preview, download };

async function handle(request) {
  try {
    const reply = await handlers[request.type](request);
    if (reply) {
      postMessage(reply, reply.pixels ? [reply.pixels] : []);
    }
  } catch (error) {
    // A RangeError is an allocation the browser refused (a decoder's or the
    // encoder's buffers).
    const message = error instanceof ImageError ? error.message
      : error instanceof RangeError ? noMemory
        : `Something went wrong: ${error.message || error}.`;
    postMessage(failure(request.type, message));
  }
}

// Requests wait for the core, then for each other.
// The page may limit the threads (?threads=N in its address, passed on here).
const limit = Number(new URLSearchParams(self.location.search).get('threads')) || 0;
let queue = Core.load(limit).then(
  (loaded) => {
    core = loaded;
    scratches = core.newScratches();
    postMessage({ type: 'ready', threads: core.workers });
  },
  () => {
    postMessage(failure('load', 'This browser cannot run the filter: it needs WebAssembly with SIMD (a current Chrome, Edge, Firefox or Safari).'));
    handlers.open = handlers.preview = handlers.download = () => null;
  });

self.onmessage = (event) => {
  queue = queue.then(() => handle(event.data));
};
