// The site of the one-file page (lernprogramme.html, written by single.mjs), which bundles this
// module in place of src/site.js: its files come from the page itself, where single.mjs put
// them (programs.json, the programs, their sources and the program worker), as blob: URLs, made
// when first asked for. It carries neither Prüfen nor the compiler, and it opens from a file, so
// it has no service worker.
const embedded = JSON.parse(document.getElementById("lernprogramme-files").textContent);
const urls = new Map();

/** What this site has beside the programs: none of Prüfen, the learner's compiler, a service worker. */
export const features = { pruefen: false, compiler: false, serviceWorker: false };

function blobUrl(parts, type) {
  return URL.createObjectURL(new Blob(parts, { type }));
}

/** The blob: URL of the embedded `path`, or undefined for a file the page does not carry. */
function embeddedUrl(path) {
  if (path === "programs.json") return blobUrl([embedded.list], "application/json");
  if (path === "site.json") return blobUrl([embedded.site], "application/json");
  if (Object.hasOwn(embedded.programs, path)) {
    return blobUrl([Uint8Array.from(atob(embedded.programs[path]), (char) => char.charCodeAt(0))], "application/wasm");
  }
  if (Object.hasOwn(embedded.sources, path)) return blobUrl([embedded.sources[path]], "text/plain; charset=utf-8");
  return undefined;
}

/** The URL of `path`, a file of the site (from its root); an Error for one the page lacks. */
export function fileUrl(path) {
  if (!urls.has(path)) urls.set(path, embeddedUrl(path));
  const url = urls.get(path);
  if (url === undefined) throw new Error(`${path} is not in this page`);
  return url;
}

/** A worker running `script`: the program worker is the one this page carries, as a classic script. */
export function newWorker(script) {
  if (script !== "run/program_worker.js") throw new Error(`${script} is not in this page`);
  if (!urls.has(script)) urls.set(script, blobUrl([embedded.worker], "text/javascript"));
  return new Worker(urls.get(script));
}
