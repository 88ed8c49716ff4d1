// Keeps this build's files so the game starts and plays offline after one visit.
// Each build has its own cache; a new build's worker fills its cache, takes over
// and deletes the caches of older builds.
'use strict';
const BUILD = '@BUILD@';
const PREFIX = 'ringsmith-';
const CACHE = PREFIX + BUILD;
const FILES = ['./', 'game.js', 'game.wasm', 'game.bin', 'manifest.webmanifest',
               'icons/icon-192.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    // Asked of the server, not the HTTP cache: the copy must be this build's.
    .then((cache) => cache.addAll(FILES.map((f) => new Request(f, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page is the same whatever its query (?test and the like).
  const key = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(key, { ignoreSearch: request.mode === 'navigate' }))
    .then((hit) => hit || fetch(request)));
});
