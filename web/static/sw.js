// Keeps the app on the device so that a second visit starts without a network.
//
// `web/package` writes the line `const build = {...}` above this file: the build's version (a
// hash of its files), the files of the app shell, and the tracks' own hash. The shell is kept in
// a cache named after the version and served cache-first. A new version is fetched in the
// background into a cache of its own and waits; it takes over at the next start, once no page of
// the old one is open, so nobody's app changes under their finger. The tracks are kept the first
// time they are played. Nothing else is kept: the forms' requests (/tovik/...) and the trust's
// pages always go to the network.

/* global build */
const shellCache = 'brivolen-shell-' + build.version;
const tracksCache = 'brivolen-tracks-' + build.tracks;
const scope = new URL(self.registration.scope);
const shellUrls = new Set(build.files.map((f) => new URL(f, scope).href));
const indexUrl = new URL('index.html', scope).href;

self.addEventListener('install', (event) => {
  // No skipWaiting: a page that is open keeps the version it started with.
  event.waitUntil(
    caches.open(shellCache).then((cache) =>
      // `no-cache` asks the server whether the browser's copy is still the current one, so a
      // new version never keeps an old file, and a file the first start just downloaded costs
      // only that question.
      cache.addAll(build.files.map((f) => new Request(new URL(f, scope), {cache: 'no-cache'})))));
});

self.addEventListener('activate', (event) => {
  // Only runs when no page of an older version is open, so its caches can go.
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('brivolen-') && name !== shellCache && name !== tracksCache) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

function isTrack(url) {
  return url.origin === scope.origin && url.pathname.startsWith(scope.pathname + 'tracks/');
}

// The app's own page: a top-level navigation to the scope's root or index.html, with any query
// string (the test and profile options). A frame that shows the trust's page is never the app.
function isAppPage(request, url) {
  if (request.mode !== 'navigate' || request.destination !== 'document') return false;
  return url.origin === scope.origin &&
         (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html');
}

async function fromShell(request, key) {
  const cache = await caches.open(shellCache);
  const kept = await cache.match(key);
  if (kept) return kept;
  // Missing from the cache (evicted, or an install that has not finished): the network serves it
  // and the cache takes it back.
  const response = await fetch(request);
  if (response.ok && !request.headers.has('range')) await cache.put(key, response.clone());
  return response;
}

// A part of a kept track, for a player that asks by range.
function slice(response, range, body) {
  const m = /^bytes=(\d*)-(\d*)$/.exec(range);
  const size = body.byteLength;
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start = m[1] === '' ? size - Number(m[2]) : Number(m[1]);
  let end = m[1] === '' || m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  start = Math.max(0, start);
  if (start > end || start >= size) {
    return new Response(null, {status: 416, headers: {'Content-Range': `bytes */${size}`}});
  }
  const headers = new Headers(response.headers);
  headers.set('Content-Range', `bytes ${start}-${end}/${size}`);
  headers.set('Content-Length', String(end - start + 1));
  return new Response(body.slice(start, end + 1), {status: 206, headers});
}

async function track(request, url) {
  const cache = await caches.open(tracksCache);
  const key = url.origin + url.pathname;
  const range = request.headers.get('range');
  const kept = await cache.match(key);
  if (kept) {
    if (!range) return kept;
    const sliced = slice(kept, range, await kept.arrayBuffer());
    if (sliced) return sliced;
  }
  if (range) {
    // A player streaming by range gets the network's answer; the whole file is kept beside it
    // for the next play.
    fetch(key).then((r) => r.ok && r.status === 200 && cache.put(key, r)).catch(() => {});
    return fetch(request);
  }
  const response = await fetch(request);
  if (response.ok && response.status === 200) await cache.put(key, response.clone());
  return response;
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return;
  if (isAppPage(request, url)) {
    event.respondWith(fromShell(request, indexUrl));
  } else if (isTrack(url)) {
    event.respondWith(track(request, url));
  } else if (shellUrls.has(url.href)) {
    event.respondWith(fromShell(request, url.href));
  }
  // Everything else (the forms, the trust's pages) is left to the network, uncached.
});

// A reminder shown by the app through this worker: a tap brings the app's page to the front,
// or opens it when no page is open.
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  event.waitUntil((async () => {
    const pages = await self.clients.matchAll({type: 'window', includeUncontrolled: true});
    const page = pages.find((c) => c.url.startsWith(scope.href));
    if (page) return page.focus();
    return self.clients.openWindow(scope.href);
  })());
});
