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
  ready: false,
  file: null, // the file being opened, or the one the worker holds
  openedFile: null, // the file the worker holds
  opened: null, // { width, height, channels, name } once it holds it
  downloading: false,
  cancel: null, // the running download's cancel flag, where isolated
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
  if (!state.opened) {
    return;
  }
  previews.wanted = { ...(window ?? view.window()), ...settings(), original: ui.compare.getAttribute('aria-pressed') === 'true' };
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

function previewArrived(reply) {
  previews.inFlight = false;
  view.paint(reply, reply.pixels);
  const sent = previews.sent;
  if (sent && sent.id === reply.id && sent.changedAt !== null) {
    // From the change to the new preview on screen, for the benchmarks.
    // The frame is painted after its animation callbacks, so the task after
    // them sees it on screen.
    requestAnimationFrame(() => setTimeout(() => performance.measure('morvane-preview', { start: sent.changedAt })));
  }
  sendPreview();
  if (!previews.inFlight) {
    ui.frame.setAttribute('aria-busy', 'false');
  }
}

function settingsChanged() {
  ui.lightValue.textContent = ui.light.value;
  ui.darkValue.textContent = ui.dark.value;
  previews.changedAt = performance.now();
  requestPreview();
}

function openFile(file) {
  if (!file) {
    return;
  }
  if (state.downloading) {
    showAlert('Wait until the Download is done (or cancel it) before opening another image.');
    return;
  }
  state.file = file;
  showStatus(`Opening ${file.name}…`);
  worker.post({ type: 'open', file });
}

function opened(reply) {
  showAlert('');
  const again = state.openedFile === state.file && state.opened !== null;
  state.openedFile = state.file;
  state.opened = reply;
  ui.size.textContent = `${reply.name}: ${reply.width} x ${reply.height} pixels`;
  showStatus('');
  ui.download.disabled = false;
  ui.compare.disabled = false;
  document.body.classList.add('has-image');
  if (again) {
    requestPreview();
  } else {
    view.setImage(reply.width, reply.height);
  }
}

function startDownload() {
  if (!state.opened || state.downloading) {
    return;
  }
  state.downloading = true;
  state.encoding = false;
  state.cancel = self.crossOriginIsolated ? new Int32Array(new SharedArrayBuffer(4)) : null;
  ui.download.disabled = true;
  ui.progressArea.hidden = false;
  ui.progress.value = 0;
  showStatus('Filtering the whole image…');
  worker.post({ type: 'download', ...settings(), cancel: state.cancel });
}

function downloadEnded(message) {
  state.downloading = false;
  state.encoding = false;
  state.cancel = null;
  ui.progressArea.hidden = true;
  ui.download.disabled = !state.opened;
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

// A cancel during the filter goes to the core, which stops within a moment;
// otherwise the worker is ended and a new one opens the image again.
function cancelDownload() {
  if (!state.downloading) {
    return;
  }
  if (state.cancel && !state.encoding) {
    Atomics.store(state.cancel, 0, 1);
    return;
  }
  state.ready = false;
  worker.restart();
  downloadEnded('Cancelled.');
  previews.inFlight = false;
  reopen = true;
}

// After a restart the new worker opens the same file again.
let reopen = false;

function onMessage(message) {
  switch (message.type) {
    case 'ready':
      state.ready = true;
      document.body.dataset.threads = String(message.threads);
      if (reopen && state.file) {
        reopen = false;
        worker.post({ type: 'open', file: state.file });
      }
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
  showAlert(message.message);
  if (message.request === 'download') {
    downloadEnded('');
  } else if (message.request === 'open') {
    // The image shown before stays, as it was.
    state.file = state.openedFile;
    showStatus('');
  } else if (message.request === 'preview') {
    previews.inFlight = false;
  } else if (message.request === 'worker') {
    state.ready = false;
    state.opened = null;
    state.downloading = false;
    ui.download.disabled = true;
    ui.progressArea.hidden = true;
    worker.restart();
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
