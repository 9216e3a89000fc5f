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
//   { type: 'progress', done, total } and { type: 'encoding' } during a download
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
// memory, and the scratch its previews keep.
let image = null;
let scratch = 0;

const failure = (request, message) => ({ type: 'failed', request, message });

function closeImage() {
  if (image) {
    core.release(image.pointer);
    image = null;
  }
}

async function open({ file }) {
  const decoded = await decodeImage(file);
  closeImage();
  const { width, height, channels, data } = decoded;
  const pointer = core.allocate(width * height * channels);
  if (pointer === 0) {
    throw new ImageError(noMemory);
  }
  core.bytes(pointer, data.length).set(data);
  image = { pointer, width, height, channels, name: file.name };
  return { type: 'opened', width, height, channels, name: file.name };
}

function preview(request) {
  if (!image) {
    return null;
  }
  const { width, height } = request;
  const count = width * height;
  const out = core.allocate(count * image.channels);
  if (out === 0) {
    throw new ImageError(noMemory);
  }
  try {
    const settings = request.original ? { light: 0, dark: 0, method: 1 } : request;
    const status = core.preview(image, settings, request, out, scratch);
    if (status === Status.noMemory) {
      throw new ImageError(noMemory);
    }
    if (status !== Status.ok) {
      throw new Error(`the preview failed (status ${status})`);
    }
    const pixels = toRgba(core.bytes(out, count * image.channels), image.channels, count);
    return { type: 'preview', id: request.id, x: request.x, y: request.y, width, height, pixels: pixels.buffer };
  } finally {
    core.release(out);
  }
}

// RGBA for the page's canvas, from `count` pixels of 1, 3 or 4 bytes.
function toRgba(source, channels, count) {
  const rgba = new Uint8ClampedArray(count * 4);
  if (channels === 4) {
    rgba.set(source);
    return rgba;
  }
  for (let i = 0, j = 0; i < count; i += 1, j += channels) {
    rgba[4 * i] = source[j];
    rgba[4 * i + 1] = source[j + (channels === 3 ? 1 : 0)];
    rgba[4 * i + 2] = source[j + (channels === 3 ? 2 : 0)];
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// Filters a copy of the image (the original stays for the preview) and
// encodes it. Progress goes to the page at most every 50 ms.
function download(request) {
  if (!image) {
    return null;
  }
  const length = image.width * image.height * image.channels;
  const copy = core.allocate(length);
  if (copy === 0) {
    throw new ImageError(noMemory);
  }
  try {
    core.bytes(copy, length).set(core.bytes(image.pointer, length));
    let reported = 0;
    const onProgress = (done, total) => {
      const now = performance.now();
      if (now - reported >= 50) {
        reported = now;
        postMessage({ type: 'progress', done, total });
      }
    };
    const isCancelled = () => request.cancel !== null && Atomics.load(request.cancel, 0) !== 0;
    const status = core.filter({ ...image, pointer: copy }, request, onProgress, isCancelled);
    if (status === Status.cancelled) {
      return { type: 'cancelled' };
    }
    if (status === Status.noMemory) {
      throw new ImageError(noMemory);
    }
    if (status !== Status.ok) {
      throw new Error(`the filter failed (status ${status})`);
    }
    postMessage({ type: 'encoding' });
    let blob;
    try {
      blob = encodePng(core.bytes(copy, length), image.width, image.height, image.channels);
    } catch (error) {
      throw error instanceof RangeError ? new ImageError(noMemory) : error;
    }
    return { type: 'downloaded', blob, name: downloadName(image.name) };
  } finally {
    core.release(copy);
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
    const message = error instanceof ImageError ? error.message : `Something went wrong: ${error.message || error}.`;
    postMessage(failure(request.type, message));
  }
}

// Requests wait for the core, then for each other.
let queue = Core.load().then(
  (loaded) => {
    core = loaded;
    scratch = core.newScratch();
    postMessage({ type: 'ready', threads: core.workers });
  },
  () => {
    postMessage(failure('load', 'This browser cannot run the filter: it needs WebAssembly with SIMD (a current Chrome, Edge, Firefox or Safari).'));
    handlers.open = handlers.preview = handlers.download = () => null;
  });

self.onmessage = (event) => {
  queue = queue.then(() => handle(event.data));
};
