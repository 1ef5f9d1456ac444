// The site's service worker: a second visit takes the page, its programs and, once fetched,
// Pyodide's and the compiler's files from the browser's cache instead of the network. Each
// group of files (the page with its programs, each vendored package, the learner's prebuilt
// objects) has a cache of its own, named by a hash of its files' contents, so a change of the
// page does not throw away the large packages. sw_build.mjs writes the hashes and the list of
// files taken on install into the copy in the site; this file as it stands caches nothing.
const GROUPS = /* groups */ {};
const PRECACHE = /* precache */ [];

const PREFIX = "lernprogramme-";
const scope = new URL(self.registration.scope);

/** The site's path of `url` ("programs/x.wasm"), or null for a URL outside the site. */
function sitePath(url) {
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  return url.pathname.slice(scope.pathname.length);
}

/** The cache of the group `path` belongs to: the longest folder that names one. */
function cacheFor(path) {
  let best = "";
  for (const folder of Object.keys(GROUPS)) if (path.startsWith(folder) && folder.length > best.length) best = folder;
  return Object.hasOwn(GROUPS, best) ? `${PREFIX}${GROUPS[best]}` : null;
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    (async () => {
      const byCache = new Map();
      for (const path of PRECACHE) {
        const name = cacheFor(path);
        if (name) byCache.set(name, [...(byCache.get(name) ?? []), path]);
      }
      for (const [name, paths] of byCache) {
        const cache = await caches.open(name);
        const missing = [];
        for (const path of paths) if (!(await cache.match(new URL(path, scope)))) missing.push(new URL(path, scope));
        await cache.addAll(missing);
      }
      await self.skipWaiting();
    })(),
  );
});

self.addEventListener("activate", (event) => {
  const kept = new Set(Object.values(GROUPS).map((hash) => `${PREFIX}${hash}`));
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) if (name.startsWith(PREFIX) && !kept.has(name)) await caches.delete(name);
      await self.clients.claim();
    })(),
  );
});

/** Cache first: every file's cache is named by its contents, so a hit is never stale. */
async function cached(event, name) {
  const request = event.request;
  const cache = await caches.open(name);
  // The address of a page may carry a query; the file is the same.
  const hit = await cache.match(request, { ignoreSearch: request.mode === "navigate" });
  if (hit) return hit;
  const response = await fetch(request);
  if (response.ok && response.status === 200 && response.type === "basic") {
    event.waitUntil(cache.put(request, response.clone()));
  }
  return response;
}

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method !== "GET" || request.headers.has("range")) return;
  const path = sitePath(new URL(request.url));
  if (path === null) return;
  const name = cacheFor(path === "" ? "index.html" : path);
  if (name) event.respondWith(cached(event, name));
});
