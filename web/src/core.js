// The WebAssembly core in the page's worker: libkelvorin's full run and
// region call over images held in the core's memory. Loaded once per worker,
// with threads when the page is cross-origin isolated (the only pages where
// a browser can start them), else as the one-thread build.

// kelvorin_status values (library/kelvorin.h).
export const Status = Object.freeze({
  ok: 0,
  noMemory: 7,
  cancelled: 8,
});

// kelvorin_layout values, by channels a pixel.
const layoutOf = { 1: 1, 3: 2, 4: 3 };

// The most threads a run uses (the core's own limit).
const maxWorkers = 32;

export class Core {
  constructor(module, workers) {
    this.module = module;
    this.workers = workers;
    // What the running full run reports and asks; set per run.
    this.onProgress = null;
    this.isCancelled = null;
    module.morvaneProgress = (done, total) => this.onProgress?.(done, total);
    module.morvaneCancelled = () => this.isCancelled?.() ?? false;
  }

  // Loads the core beside this worker's script. limit: at most this many
  // threads (0: as many as the processors).
  static async load(limit = 0) {
    const threads = self.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
    const url = new URL(threads ? 'morvane-core-threads.js' : 'morvane-core-single.js', self.location.href).href;
    importScripts(url);
    // The pool holds a thread for every worker of a run but the calling one,
    // so that a run never waits for a thread to start; at least one, since
    // the core's start waits for its pool to load, which an empty one never
    // reports.
    const processors = Math.min(navigator.hardwareConcurrency || 1, maxWorkers);
    const workers = threads ? Math.max(1, limit > 0 ? Math.min(limit, processors) : processors) : 1;
    const module = await self.createMorvaneCore({
      morvanePool: Math.max(1, workers - 1),
      mainScriptUrlOrBlob: url,
    });
    return new Core(module, workers);
  }

  // A view of the core's memory as it stands now: memory grows during calls,
  // so views are taken afresh after each one.
  bytes(pointer, length) {
    return new Uint8Array(this.module.memoryBuffer(), pointer, length);
  }

  // Bytes of the core's memory, or 0 when refused. Pointers above 2 GB come
  // back negative from the core's JavaScript, hence the unsigned shift.
  allocate(length) {
    if (!Number.isSafeInteger(length) || length <= 0 || length > 0xffffffff) {
      return 0;
    }
    return this.module._malloc(length) >>> 0;
  }

  release(pointer) {
    this.module._free(pointer);
  }

  // Scratch for previews, one for each thread that computes a part of
  // them, kept from one preview to the next: { pointer, count } (an array of
  // count scratch pointers in the core's memory).
  newScratches() {
    const count = this.workers;
    const pointer = this.allocate(4 * count);
    if (pointer === 0) {
      return { pointer: 0, count: 0 };
    }
    const slots = new Uint32Array(this.module.memoryBuffer(), pointer, count);
    for (let i = 0; i < count; i += 1) {
      slots[i] = this.module._kelvorin_scratch_new() >>> 0;
    }
    return { pointer, count };
  }

  // Writes into destination (a pointer to room for the image's bytes)
  // image (pointer, width, height, channels) filtered on every worker,
  // leaving image as it is; onProgress(done, total) and isCancelled() are
  // called on this thread while it runs. Returns a Status.
  filter(image, destination, settings, onProgress, isCancelled) {
    this.onProgress = onProgress;
    this.isCancelled = isCancelled;
    try {
      return this.module._morvane_filter(image.pointer, destination, image.width, image.height,
        layoutOf[image.channels], settings.light, settings.dark, settings.method, this.workers);
    } finally {
      this.onProgress = null;
      this.isCancelled = null;
    }
  }

  // Writes into out (a pointer to room for window.width x window.height
  // RGBA pixels) the full run's pixels in the window, as RGBA, on as many
  // threads as there are scratches. Returns a Status.
  preview(image, settings, window, out, scratches) {
    return this.module._morvane_preview(image.pointer, image.width, image.height, layoutOf[image.channels],
      settings.light, settings.dark, settings.method, window.x, window.y, window.width, window.height, out,
      scratches.pointer, scratches.count);
  }
}
