// The page's worker: it holds the opened image in the core's memory and
// answers the page's requests one after the other, in the order they came.
//
// From the page:
//   { type: 'open', id, file }   id: rising with each open the page asks for;
//       an open that a later one has overtaken is dropped, unanswered
//   { type: 'preview', id, image, x, y, width, height, light, dark, method, original }
//       image: the id of the open whose image the page shows
//   { type: 'download', light, dark, method, cancel }   cancel: an Int32Array
//       over a SharedArrayBuffer whose element 0 the page sets to stop the
//       run, or null where the page is not isolated (the page then ends the
//       worker instead)
// To the page:
//   { type: 'ready', threads }
//   { type: 'opened', id, width, height, channels, name }
//   { type: 'preview', id, image, x, y, width, height, pixels }   pixels: RGBA, or
//       none when the worker no longer holds (or does not yet hold) that image
//   { type: 'progress', done, total } and { type: 'encoding', filterMs } during a
//       download (filterMs: the full run's time)
//   { type: 'downloaded', blob, name }, { type: 'cancelled' }
//   { type: 'failed', request, id, message }   id: the open's, for an open
import { Core, Status } from './core.js';
import { decodeImage } from './decode.js';
import { downloadName } from './downloadName.js';
import { encodePng } from './encode.js';
import { ImageError } from './imageError.js';

const noMemory =
  'There is not enough memory for this image. Close other tabs, or use a smaller image.';

let core = null;
// The opened image: { pixels, width, height, channels, name, id } (pixels:
// the core's handle; id: its open's), and the scratches its previews keep.
let image = null;
let scratches = 0;
// The id of the latest open the page asked for.
let latestOpen = 0;

const failure = (request, message) => ({ type: 'failed', request: request.type, id: request.id, message });

async function open({ id, file }) {
  if (id !== latestOpen) {
    return null;
  }
  const { width, height, channels, data } = await decodeImage(file);
  if (id !== latestOpen) {
    return null; // overtaken while it was decoded
  }
  // The image open so far stays until the new one is in place.
  const pixels = core.newPixels({ width, height, channels });
  if (pixels === 0) {
    throw new ImageError(noMemory);
  }
  core.pixelBytes(pixels).set(data);
  if (image) {
    core.freePixels(image.pixels);
  }
  image = { pixels, width, height, channels, name: file.name, id };
  return { type: 'opened', id, width, height, channels, name: file.name };
}

function preview(request) {
  const { id, x, y, width, height } = request;
  if (!image || image.id !== request.image) {
    return { type: 'preview', id, image: request.image, x, y, width, height };
  }
  const window = core.newPixels({ x, y, width, height, channels: 4 });
  if (window === 0) {
    throw new ImageError(noMemory);
  }
  try {
    const settings = request.original ? { light: 0, dark: 0, method: 1 } : request;
    const status = core.preview(image.pixels, window, settings, scratches);
    if (status === Status.noMemory) {
      throw new ImageError(noMemory);
    }
    if (status !== Status.ok) {
      throw new Error(`the preview failed (status ${status})`);
    }
    const pixels = new Uint8ClampedArray(core.pixelBytes(window));
    return { type: 'preview', id, image: image.id, x, y, width, height, pixels: pixels.buffer };
  } finally {
    core.freePixels(window);
  }
}

// Filters the image into a block of its own (the original stays for the
// preview, and is what a cancel goes back to) and encodes it. Progress goes
// to the page at most every 50 ms.
function download(request) {
  if (!image) {
    return null;
  }
  const { width, height, channels } = image;
  const filtered = core.newPixels({ width, height, channels });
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
    const status = core.filter(image.pixels, filtered, request, onProgress, isCancelled);
    const filterMs = performance.now() - started;
    // A cancel that came as the run ended is heard here, before the
    // encoding, which cannot hear one.
    if (status === Status.cancelled || (status === Status.ok && isCancelled())) {
      return { type: 'cancelled' };
    }
    if (status === Status.noMemory) {
      throw new ImageError(noMemory);
    }
    if (status !== Status.ok) {
      throw new Error(`the filter failed (status ${status})`);
    }
    postMessage({ type: 'encoding', filterMs });
    const blob = encodePng(core.pixelBytes(filtered), width, height, channels);
    return { type: 'downloaded', blob, name: downloadName(image.name) };
  } finally {
    core.freePixels(filtered);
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
    postMessage(failure(request, message));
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
    postMessage(failure({ type: 'load' }, 'This browser cannot run the filter: it needs WebAssembly with SIMD (a current Chrome, Edge, Firefox or Safari).'));
    handlers.open = handlers.preview = handlers.download = () => null;
  });

self.onmessage = (event) => {
  const request = event.data;
  if (request.type === 'open') {
    latestOpen = request.id;
  }
  queue = queue.then(() => handle(request));
};
