// The page's service worker: it keeps the page's files so that the page
// opens and works with no network once it has been loaded. Every request
// goes to the network first, so the page is always the one served; the copy
// kept from the last answer serves when the network does not answer.
const cacheName = 'morvane';
const files = [
  './',
  'index.html',
  'style.css',
  'morvane.js',
  'morvane-worker.js',
  'morvane-core-threads.js',
  'morvane-core-threads.worker.js',
  'morvane-core-threads.wasm',
  'morvane-core-single.js',
  'morvane-core-single.wasm',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(
    fetch(request).then(
      (response) => {
        if (response.ok) {
          const copy = response.clone();
          event.waitUntil(caches.open(cacheName).then((cache) => cache.put(request, copy)));
        }
        return response;
      },
      // Offline: the kept copy (the worker's address may carry ?threads=N).
      () => caches.match(request, { ignoreSearch: true }).then((kept) => kept ?? Response.error())));
});
