// The page's service worker: it keeps the page's own files so that the page
// opens and works with no network once it has been loaded. The build puts
// before this the version (a digest of those files) and their list, so
// that a new version of the page is a new service worker, whose cache
// replaces the old one's when it takes over. Every request for those files
// goes to the network first, so the page is always the one served; the copy
// kept serves when the network does not answer. Nothing else is kept.
/* global version, files */
const prefix = 'morvane';
const cacheName = `${prefix}-${version}`;

// The files' addresses, without a query (the worker's address may carry
// ?threads=N).
const kept = new Set(files.map((file) => new URL(file, self.location.href).href));
const withoutQuery = (address) => {
  const url = new URL(address);
  url.search = '';
  url.hash = '';
  return url.href;
};

self.addEventListener('install', (event) => {
  // From the network, not from the HTTP cache, which may still hold the
  // last version's files.
  const requests = files.map((file) => new Request(file, { cache: 'reload' }));
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(requests)).then(() => self.skipWaiting()));
});

// The caches of earlier versions go (those of this page alone: the origin
// may serve other pages with caches of their own).
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => (name === prefix || name.startsWith(`${prefix}-`)) && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !kept.has(withoutQuery(request.url))) {
    return;
  }
  event.respondWith(fetch(request).catch(() => caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((response) => response ?? Response.error())));
});
