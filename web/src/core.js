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

// The most threads a run uses (the core's own limit).
const maxWorkers = 32;

// The library's layout for pixels of each count of channels, from its own
// table (kelvorin_layout_channels, whose layouts run from 1 up to the first
// value it gives 0 for): the first layout of that many channels, so RGBA
// rather than BGRA for four.
function layoutsByChannels(module) {
  const layouts = new Map();
  for (let layout = 1; ; layout += 1) {
    const channels = module._kelvorin_layout_channels(layout);
    if (channels === 0) {
      return layouts;
    }
    if (!layouts.has(channels)) {
      layouts.set(channels, layout);
    }
  }
}

export class Core {
  constructor(module, workers) {
    this.module = module;
    this.workers = workers;
    this.layouts = layoutsByChannels(module);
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

  // Pixels in the core's memory, rows packed, `channels` bytes a pixel, at
  // (x, y) of the image they belong to (0, 0 for a whole image): a handle
  // for the calls below, or 0 when the memory is refused. Pointers above
  // 2 GB come back negative from the core's JavaScript, hence the unsigned
  // shifts.
  newPixels({ x = 0, y = 0, width, height, channels }) {
    const layout = this.layouts.get(channels) ?? 0;
    return this.module._morvane_pixels_new(x, y, width, height, layout) >>> 0;
  }

  // A view of the pixels' bytes in the core's memory as it stands now:
  // memory grows during calls, so views are taken afresh after each one.
  pixelBytes(pixels) {
    const { module } = this;
    return new Uint8Array(module.memoryBuffer(), module._morvane_pixels_data(pixels) >>> 0,
      module._morvane_pixels_size(pixels) >>> 0);
  }

  freePixels(pixels) {
    this.module._morvane_pixels_free(pixels);
  }

  // Scratch for previews, one for each thread that computes a part of
  // them, kept from one preview to the next (0: none, each preview then
  // takes memory of its own).
  newScratches() {
    return this.module._morvane_scratches_new(this.workers) >>> 0;
  }

  // Writes into result (pixels of image's size and channels) image filtered
  // on every worker, leaving image as it is; onProgress(done, total) and
  // isCancelled() are called on this thread while it runs. Returns a Status.
  filter(image, result, settings, onProgress, isCancelled) {
    this.onProgress = onProgress;
    this.isCancelled = isCancelled;
    try {
      return this.module._morvane_filter(image, result, settings.light, settings.dark, settings.method,
        this.workers);
    } finally {
      this.onProgress = null;
      this.isCancelled = null;
    }
  }

  // Writes into window (pixels of 4 channels at the window's place) the full
  // run's pixels of image there, as RGBA, on as many threads as there are
  // scratches. Returns a Status.
  preview(image, window, settings, scratches) {
    return this.module._morvane_preview(image, window, settings.light, settings.dark, settings.method, scratches);
  }
}
