// Keeps this build's files so the game starts and plays offline after one visit.
// Each build has its own cache; a new build's worker fills its cache, takes over
// and deletes the caches of older builds.
'use strict';
const BUILD = '@BUILD@';
const PREFIX = 'ringsmith-';
const CACHE = PREFIX + BUILD;
const FILES = ['./', 'game.js', 'game.wasm', 'game.bin', 'manifest.webmanifest',
               'icons/icon-192.webp'];
// The SHA-256 of each file of this build, so that a kept copy that went bad
// (a disk fault, a cut-off write) is noticed and fetched again.
const HASHES = @HASHES@;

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

async function sha256(response) {
  const digest = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// A kept file is served once its hash is this build's; a bad one is fetched
// again, and kept when the fetched one is right.
async function serve(request, key, name, ignoreSearch) {
  const cache = await caches.open(CACHE);
  const hit = await cache.match(key, { ignoreSearch });
  const want = HASHES[name];
  if (hit && (!want || await sha256(hit) === want)) return hit;
  const fresh = await fetch(hit ? new Request(request, { cache: 'no-cache' }) : request);
  if (hit && fresh.ok && await sha256(fresh) === want) await cache.put(key, fresh.clone());
  return fresh;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  // The page is the same whatever its query (?test and the like).
  const navigate = request.mode === 'navigate';
  const scope = new URL(self.registration.scope);
  const name = navigate ? './' : url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : '';
  event.respondWith(serve(request, navigate ? './' : request, name, navigate));
});
