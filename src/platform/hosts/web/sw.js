// The page's service worker: keeps one version of the page's files for
// playing with no network. The build writes the version and the list in.
// While the network answers, the page is loaded from it as it stands; when
// it does not, from the kept copy. A new version is kept whole in a cache of
// its own name before it takes over, and the old one goes then: the kept
// copy is never a mix of two versions.
'use strict';

var VERSION = '@VERSION@';
var FILES = ['@FILES@'];
var CACHE = 'kadrix-page-' + VERSION;

self.addEventListener('install', function (event) {
  event.waitUntil(
    caches.open(CACHE).then(function (cache) {
      return cache.addAll(FILES.map(function (file) { return new Request(file, { cache: 'reload' }); }));
    }).then(function () { return self.skipWaiting(); })
  );
});

self.addEventListener('activate', function (event) {
  event.waitUntil(
    caches.keys().then(function (names) {
      return Promise.all(names.filter(function (name) {
        return name.indexOf('kadrix-page-') === 0 && name !== CACHE;
      }).map(function (name) { return caches.delete(name); }));
    }).then(function () { return self.clients.claim(); })
  );
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request).catch(function () {
      return caches.open(CACHE).then(function (cache) {
        // The page's address with its arguments is the page.
        return cache.match(request, { ignoreSearch: request.mode === 'navigate' });
      }).then(function (kept) {
        return kept || Response.error();
      });
    })
  );
});
