// The page: opening a photo (the file input, a drop or a paste), the
// settings, the live preview and the Download, over the worker that holds
// the image (worker.js).
import { FilterWorker } from './filterWorker.js';
import { PreviewView } from './previewView.js';

const $ = (id) => document.getElementById(id);
const ui = {
  input: $('image'),
  light: $('light'),
  dark: $('dark'),
  lightValue: $('light-value'),
  darkValue: $('dark-value'),
  compare: $('compare'),
  download: $('download'),
  cancel: $('cancel'),
  progress: $('progress'),
  progressArea: $('progress-area'),
  status: $('status'),
  alert: $('alert'),
  size: $('image-size'),
  frame: $('frame'),
};

const state = {
  // The latest open asked of the worker, until it is answered: { id, file,
  // reopen } (reopen: the image shown, opened again by a new worker). Only
  // its answer counts: those of the opens it overtook are dropped.
  opening: null,
  opens: 0, // the id of the latest open
  // The image the worker holds and the view shows: { id, file, width,
  // height, channels, name } (id: its open's).
  shown: null,
  downloading: false,
  cancel: null, // the running download's cancel flag, where isolated
  cancelled: false, // Cancel pressed during the running download
  encoding: false,
};

function settings() {
  return {
    light: Number(ui.light.value),
    dark: Number(ui.dark.value),
    method: Number(document.querySelector('input[name="method"]:checked').value),
  };
}

function showAlert(message) {
  ui.alert.textContent = message;
}

function showStatus(message) {
  ui.status.textContent = message;
}

// The preview: one request at a time in flight, and only the newest of those
// asked for meanwhile goes next, so a slider dragged fast costs no backlog.
const previews = { next: 0, inFlight: false, wanted: null, changedAt: null, sent: null };

function requestPreview(window) {
  if (!state.shown) {
    return;
  }
  previews.wanted = {
    ...(window ?? view.window()),
    ...settings(),
    image: state.shown.id,
    original: ui.compare.getAttribute('aria-pressed') === 'true',
  };
  ui.frame.setAttribute('aria-busy', 'true');
  sendPreview();
}

function sendPreview() {
  if (previews.inFlight || !previews.wanted || state.downloading) {
    return;
  }
  const request = { type: 'preview', id: ++previews.next, ...previews.wanted, changedAt: previews.changedAt };
  previews.wanted = null;
  previews.changedAt = null;
  previews.inFlight = true;
  worker.post(request);
  previews.sent = request;
}

// A preview of an image the page no longer shows (or that the worker does
// not hold yet) has no pixels, or pixels not painted.
function previewArrived(reply) {
  if (reply.pixels && reply.image === state.shown?.id) {
    view.paint(reply, reply.pixels);
    const sent = previews.sent;
    if (sent && sent.id === reply.id && sent.changedAt !== null) {
      // From the change to the new preview on screen, for the benchmarks.
      // The frame is painted after its animation callbacks, so the task
      // after them sees it on screen.
      requestAnimationFrame(() => setTimeout(() => performance.measure('morvane-preview', { start: sent.changedAt })));
    }
  }
  previewEnded();
}

// The preview in flight is answered (or failed): the newest asked for
// meanwhile goes next, and the frame is busy only while one is on its way.
function previewEnded() {
  previews.inFlight = false;
  sendPreview();
  if (!previews.inFlight && !previews.wanted) {
    ui.frame.setAttribute('aria-busy', 'false');
  }
}

function settingsChanged() {
  ui.lightValue.textContent = ui.light.value;
  ui.darkValue.textContent = ui.dark.value;
  previews.changedAt = performance.now();
  requestPreview();
}

// The Download while an image is shown, and neither an open nor a Download
// is under way.
function updateDownload() {
  ui.download.disabled = !state.shown || state.opening !== null || state.downloading;
}

function openFile(file) {
  if (!file) {
    return;
  }
  if (state.downloading) {
    showAlert('Wait until the Download is done (or cancel it) before opening another image.');
    return;
  }
  showStatus(`Opening ${file.name}…`);
  askToOpen(file, false);
}

function askToOpen(file, reopen) {
  state.opens += 1;
  state.opening = { id: state.opens, file, reopen };
  updateDownload();
  worker.post({ type: 'open', id: state.opens, file });
}

function opened(reply) {
  if (reply.id !== state.opening?.id) {
    return; // overtaken by a later open
  }
  const { file, reopen } = state.opening;
  state.opening = null;
  state.shown = { id: reply.id, file, width: reply.width, height: reply.height, channels: reply.channels, name: reply.name };
  showAlert('');
  ui.size.textContent = `${reply.name}: ${reply.width} x ${reply.height} pixels`;
  showStatus('');
  updateDownload();
  ui.compare.disabled = false;
  document.body.classList.add('has-image');
  if (reopen) {
    // The same image in a new worker: the view stays where it was.
    requestPreview();
  } else {
    view.setImage(reply.width, reply.height);
  }
}

function openFailed(message) {
  if (message.id !== state.opening?.id) {
    return; // overtaken by a later open
  }
  const { reopen } = state.opening;
  state.opening = null;
  showAlert(message.message);
  showStatus('');
  if (reopen) {
    // The new worker holds no image: there is nothing to filter any more.
    state.shown = null;
    ui.compare.disabled = true;
  }
  updateDownload();
}

function startDownload() {
  if (!state.shown || state.opening || state.downloading) {
    return;
  }
  state.downloading = true;
  state.encoding = false;
  state.cancelled = false;
  state.cancel = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
  updateDownload();
  ui.progressArea.hidden = false;
  ui.progress.value = 0;
  showStatus('Filtering the whole image…');
  worker.post({ type: 'download', ...settings(), cancel: state.cancel });
}

function downloadEnded(message) {
  state.downloading = false;
  state.encoding = false;
  state.cancelled = false;
  state.cancel = null;
  ui.progressArea.hidden = true;
  updateDownload();
  showStatus(message);
  sendPreview();
}

function save(blob, name) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// A cancel during the filter goes to the core, which stops within a moment
// (or, where it came as the run ended, to the worker before it encodes);
// otherwise the worker is ended and a new one opens the image again.
function cancelDownload() {
  if (!state.downloading) {
    return;
  }
  if (state.cancel && !state.encoding) {
    Atomics.store(state.cancel, 0, 1);
    state.cancelled = true;
    return;
  }
  endEncoding();
}

// The worker cannot hear a cancel while it encodes: it is ended, and a new
// one opens the image shown again.
function endEncoding() {
  restartWorker();
  downloadEnded('Cancelled.');
  if (state.shown) {
    askToOpen(state.shown.file, true);
  }
}

// A new worker, which takes requests once its core is loaded; the old one's
// answers are never heard.
function restartWorker() {
  worker.restart();
  previews.inFlight = false;
}

function onMessage(message) {
  switch (message.type) {
    case 'ready':
      document.body.dataset.threads = String(message.threads);
      break;
    case 'opened':
      opened(message);
      break;
    case 'preview':
      previewArrived(message);
      break;
    case 'progress':
      ui.progress.value = message.done / message.total;
      break;
    case 'encoding':
      if (state.cancelled) {
        // Cancel was pressed after the run's end, before the worker knew.
        endEncoding();
        break;
      }
      state.encoding = true;
      ui.progress.removeAttribute('value');
      showStatus(`Filtered in ${(message.filterMs / 1000).toFixed(2)} s. Saving the PNG…`);
      performance.measure('morvane-filter', { start: performance.now() - message.filterMs, duration: message.filterMs });
      break;
    case 'downloaded':
      save(message.blob, message.name);
      downloadEnded(`Saved ${message.name}.`);
      break;
    case 'cancelled':
      downloadEnded('Cancelled.');
      break;
    case 'failed':
      failed(message);
      break;
  }
}

function failed(message) {
  if (message.request === 'open') {
    // The image shown before stays, as it was.
    openFailed(message);
    return;
  }
  showAlert(message.message);
  if (message.request === 'download') {
    downloadEnded('');
  } else if (message.request === 'preview') {
    previewEnded();
  } else if (message.request === 'worker') {
    restartWorker();
    state.opening = null;
    state.shown = null;
    ui.compare.disabled = true;
    downloadEnded('');
  }
}

const worker = new FilterWorker(onMessage);
const view = new PreviewView(ui.frame, $('scroller'), $('spacer'), $('preview'), requestPreview);

ui.input.addEventListener('change', () => openFile(ui.input.files[0]));
ui.light.addEventListener('input', settingsChanged);
ui.dark.addEventListener('input', settingsChanged);
for (const radio of document.querySelectorAll('input[name="method"]')) {
  radio.addEventListener('change', settingsChanged);
}
ui.compare.addEventListener('click', () => {
  const pressed = ui.compare.getAttribute('aria-pressed') !== 'true';
  ui.compare.setAttribute('aria-pressed', String(pressed));
  settingsChanged();
});
ui.download.addEventListener('click', startDownload);
ui.cancel.addEventListener('click', cancelDownload);

// The page's files kept for use offline (served over https or from this
// machine only).
if ('serviceWorker' in navigator && self.isSecureContext) {
  navigator.serviceWorker.register('morvane-offline.js').catch(() => {});
}

// A photo dropped anywhere on the page, or pasted.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  openFile(event.dataTransfer?.files?.[0]);
});
document.addEventListener('paste', (event) => {
  const file = [...(event.clipboardData?.files ?? [])][0];
  if (file) {
    event.preventDefault();
    openFile(file);
  }
});
