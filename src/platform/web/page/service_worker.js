// Offline play: the whole build kept as one versioned set, taken from the cache first; a new build replaces it whole.
'use strict';

// make_web.sh writes the build's version (a hash of every file) and its files here.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = 'vireel-' + VERSION;

// A new version is fetched whole into a cache of its own before it is used: a file that does not
// arrive fails the install, and the version in use stays.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' })))));
});

// It takes over at the next start (no page of the old one open), and the old set goes then.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) =>
    Promise.all(names.filter((name) => name.startsWith('vireel-') && name !== CACHE).map((name) => caches.delete(name)))));
});

// The build's files from this version's set alone; anything else (the ranking's API, replays by
// link) from the network as ever.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let file = url.pathname.slice(scope.pathname.length);
  if (file === '') file = 'index.html';
  if (!FILES.includes(file)) return;
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(file)).then((kept) => kept || fetch(request)));
});
