// Keeps the page, its scripts and frames.wasm for use without the network.
// A new version waits until the page asks it to take over (the person chose
// "Update now").
const kCache = 'vesk7t-@VESK_CACHE_VERSION@';
const kFiles = [
@VESK_PRECACHE@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((n) => n.startsWith('vesk7t-') && n !== kCache).map((n) => caches.delete(n)))));
});

self.addEventListener('message', (event) => {
  if (event.data === 'update') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.match(event.request, { ignoreSearch: true })
    .then((hit) => hit || fetch(event.request)));
});
