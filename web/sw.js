// The page's offline copy: the folder is kept in the browser's cache at the
// first visit, so that the page and its programs start with the network off
// and the page can be installed as an app. With the network on every file
// is fetched as usual (the server answers 304 when it is unchanged) and the
// copy kept up to date; without it, the copy answers.
'use strict';

const CACHE = 'zenth-pack';
const FILES = ['./', 'index.html', 'zenth.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png',
  'ZENTHAPP.js', 'ZENTHAPP.wasm', 'wavedemo.js', 'wavedemo.wasm', 'logoview.js', 'logoview.wasm',
  'quazmor.pcx', 'zenth.v'];

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // One at a time is no slower here and a missing file fails alone.
    await Promise.all(FILES.map((f) => cache.add(new Request(f, { cache: 'no-cache' })).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const req = e.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself, whatever its address asks for (?run=...); any other
    // page of the folder is kept as itself.
    const path = new URL(req.url).pathname;
    const scope = new URL(self.registration.scope).pathname;
    const page = req.mode === 'navigate' && (path === scope || path === scope + 'index.html');
    try {
      const res = await fetch(req);
      if (res.ok && res.type === 'basic') {
        const copy = res.clone();
        e.waitUntil(cache.put(page ? 'index.html' : req, copy).catch(() => {}));
      }
      return res;
    } catch (err) {
      const kept = page ? await cache.match('index.html') : await cache.match(req, { ignoreSearch: true });
      if (kept) return kept;
      throw err;
    }
  })());
});
