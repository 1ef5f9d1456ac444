// Writes the whole site as one HTML file that opens with a double-click: a browser fetches
// nothing from file://, so scripts, styles, programs and licences are all inside it.
//
//   node web/single.mjs <site folder> <HTML file to write>
//
// The scripts and the programs travel as JSON in the page. A small module script turns each
// into a blob: URL, the scripts' relative imports rewritten to those URLs, and starts the page.
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join, posix } from "node:path";

/** Every file of `folder` below it, as paths with "/". */
function filesOf(folder, prefix = "") {
  return readdirSync(join(folder, prefix), { withFileTypes: true }).flatMap((entry) => {
    const path = prefix ? `${prefix}/${entry.name}` : entry.name;
    return entry.isDirectory() ? filesOf(folder, path) : [path];
  });
}

/** `text` safe inside <script> and <style>: no "</" that could end the element. */
function embeddable(text) {
  return text.replaceAll("</", "<\\/");
}

function escapeHtml(text) {
  return text.replaceAll("&", "&amp;").replaceAll("<", "&lt;").replaceAll(">", "&gt;");
}

// One blob: URL per module, its relative imports (static and dynamic) rewritten to the URLs of the modules it
// imports, made before it. Runs in the page and in the worker: a worker started from a blob:
// URL of a file:// page must be a classic script, and can import only blob: URLs of its own.
const MODULE_URLS = `
function moduleUrls(files) {
  const urls = {};
  const resolve = (from, specifier) => new URL(specifier, "file:///" + from).pathname.slice(1);
  const moduleUrl = (path) => {
    if (!urls[path]) {
      const text = files[path].replace(/(\\bfrom\\s*|\\bimport\\s*\\(\\s*)(["'])(\\.\\.?\\/[^"']+)\\2/g,
        (match, from, quote, specifier) => from + quote + moduleUrl(resolve(path, specifier)) + quote);
      urls[path] = URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
    }
    return urls[path];
  };
  for (const path of Object.keys(files)) moduleUrl(path);
  return urls;
}
`;

// The worker: waits for the scripts, imports runner.js, then hands it what came meanwhile.
const WORKER = `${MODULE_URLS}
let early = [];
onmessage = async ({ data }) => {
  if (data.type !== "lernprogramme-scripts") {
    early.push(data);
    return;
  }
  await import(moduleUrls(data.scripts)["src/runner.js"]);
  for (const message of early) onmessage({ data: message });
  early = null;
};
`;

// The page: the programs as blob: URLs, the worker made from WORKER, then main.js started.
const BOOT = `${MODULE_URLS}
const files = JSON.parse(document.getElementById("lernprogramme-files").textContent);
const scripts = Object.fromEntries(Object.entries(files).filter(([path]) => path.endsWith(".js")));
const urls = moduleUrls(scripts);
for (const [path, base64] of Object.entries(files).filter(([path]) => path.endsWith(".wasm"))) {
  const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
  urls[path] = URL.createObjectURL(new Blob([bytes], { type: "application/wasm" }));
}
const worker = URL.createObjectURL(new Blob([${JSON.stringify(WORKER)}], { type: "text/javascript" }));
globalThis.lernprogrammeFiles = urls;
globalThis.lernprogrammeNewWorker = () => {
  const made = new Worker(worker);
  made.postMessage({ type: "lernprogramme-scripts", scripts });
  return made;
};
import(urls["src/main.js"]);
`;

function main([site, out]) {
  if (!site || !out) {
    console.error("usage: node single.mjs <site folder> <HTML file to write>");
    return 2;
  }
  const all = filesOf(site);
  const files = {};
  for (const path of all.filter((p) => p.endsWith(".js"))) files[path] = readFileSync(join(site, path), "utf8");
  // A program drawn in pictures runs as <name>_pictures.wasm; its plain twin stays out.
  const run = all.filter((p) => p.endsWith(".wasm") && !all.includes(p.replace(/\.wasm$/, "_pictures.wasm")));
  for (const path of run) files[path] = readFileSync(join(site, path)).toString("base64");
  const styles = ["vendor/xterm/xterm.css", "style.css"].map((path) => readFileSync(join(site, path), "utf8")).join("\n");
  const licences = all
    .filter((path) => posix.dirname(path) === "licenses" && path.endsWith(".txt"))
    .map((path) => `<h3>${escapeHtml(posix.basename(path))}</h3><pre>${escapeHtml(readFileSync(join(site, path), "utf8"))}</pre>`)
    .join("\n");
  const page = readFileSync(join(site, "index.html"), "utf8");
  const body = page
    .slice(page.indexOf("<body>") + "<body>".length, page.indexOf("</body>"))
    .replace(/<footer>[\s\S]*<\/footer>/, `<footer><details><summary>Lizenzen der verwendeten Pakete</summary>${licences}</details></footer>`);
  const hash = createHash("sha256").update(BOOT).digest("base64");
  const policy = [
    "default-src 'none'",
    `script-src 'sha256-${hash}' blob: 'wasm-unsafe-eval'`,
    "worker-src blob:",
    "connect-src blob:",
    "style-src 'unsafe-inline'",
    "base-uri 'none'",
    "form-action 'none'",
  ].join("; ");
  writeFileSync(
    out,
    `<!doctype html>
<html lang="de">
  <head>
    <meta charset="utf-8" />
    <meta name="viewport" content="width=device-width, initial-scale=1" />
    <meta http-equiv="Content-Security-Policy" content="${policy}" />
    <title>Lernprogramme im Browser</title>
    <style>
${embeddable(styles)}
    </style>
    <script type="application/json" id="lernprogramme-files">${embeddable(JSON.stringify(files))}</script>
    <script type="module">${BOOT}</script>
  </head>
  <body>${body}</body>
</html>
`,
  );
  return 0;
}

process.exitCode = main(process.argv.slice(2));
