// The page's side of its worker (worker.js): starts it, hands its replies to
// the page, and starts a new one when the page ends it (a cancel the worker
// cannot hear while it encodes, or any cancel where the page is not
// cross-origin isolated).
export class FilterWorker {
  // onMessage(message) receives every reply of the current worker.
  constructor(onMessage) {
    this.onMessage = onMessage;
    this.start();
  }

  start() {
    // ?threads=N in the page's address limits the core's threads.
    const url = new URL('morvane-worker.js', document.baseURI);
    const threads = new URLSearchParams(location.search).get('threads');
    if (threads) {
      url.searchParams.set('threads', threads);
    }
    const worker = new Worker(url);
    worker.onmessage = (event) => {
      if (worker === this.worker) {
        this.onMessage(event.data);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (worker === this.worker) {
        this.onMessage({ type: 'failed', request: 'worker', message: 'The filter stopped unexpectedly. Open the image again.' });
      }
    };
    this.worker = worker;
  }

  post(message) {
    this.worker.postMessage(message);
  }

  // Ends the worker and everything it was doing, and starts a fresh one,
  // which reports 'ready' when it can take requests.
  restart() {
    this.worker.terminate();
    this.start();
  }
}
