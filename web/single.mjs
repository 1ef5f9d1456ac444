// Writes the whole site as one HTML file that opens with a double-click: a browser fetches
// nothing from file://, so scripts, styles, programs and licences are all inside it.
//
//   node web/single.mjs <site folder> <HTML file to write> [node_modules folder]
//
// esbuild bundles the page's scripts into one module, with single_site.js in place of
// src/site.js, and the program worker's into one classic script (a worker started from a blob:
// URL of a file:// page must be one). The program list, the programs, their sources and the
// worker travel as JSON in the page, where single_site.js finds them; a small module script
// starts the page's bundle from a blob: URL. node_modules, where esbuild is, defaults to
// web/node_modules.
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, posix, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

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

/** Resolves the page's site.js, wherever it is imported from, to the one-file page's. */
const ownSite = {
  name: "single-site",
  setup(build) {
    build.onResolve({ filter: /(^|\/)site\.js$/ }, ({ path, resolveDir }) =>
      resolve(resolveDir, path) === resolve(build.initialOptions.absWorkingDir, "src/site.js") ? { path: join(here, "single_site.js") } : undefined,
    );
  },
};

/** `entry` of the site and all it imports as one script of `format` ("esm" or "iife"). */
async function bundle(esbuild, site, entry, format) {
  const result = await esbuild.build({
    entryPoints: [join(site, entry)],
    absWorkingDir: resolve(site),
    bundle: true,
    format,
    platform: "browser",
    write: false,
    logLevel: "warning",
    plugins: [ownSite],
    // A classic script has no import.meta; its own address is the one a module would have had.
    define: format === "iife" ? { "import.meta.url": "self.location.href" } : {},
  });
  return result.outputFiles[0].text;
}

// The page's bundle started from a blob: URL; it finds everything else itself (single_site.js).
const BOOT = `
const page = JSON.parse(document.getElementById("lernprogramme-page").textContent);
import(URL.createObjectURL(new Blob([page], { type: "text/javascript" })));
`;

async function main([site, out, modules = join(here, "node_modules")]) {
  if (!site || !out) {
    console.error("usage: node single.mjs <site folder> <HTML file to write> [node_modules folder]");
    return 2;
  }
  if (!existsSync(join(site, "programs.json"))) {
    console.error(`single.mjs: no programs.json in ${site}: the build writes the list of programs there`);
    return 1;
  }
  const esbuild = createRequire(import.meta.url)(join(resolve(modules), "esbuild"));
  const all = filesOf(site);
  const programs = {};
  for (const path of all.filter((p) => p.startsWith("programs/") && p.endsWith(".wasm"))) {
    programs[path] = readFileSync(join(site, path)).toString("base64");
  }
  // The programs' sources that the build copies beside the page's scripts, for the page to show.
  const sources = {};
  for (const path of all.filter((p) => p.startsWith("src/") && !p.endsWith(".js"))) {
    sources[path] = readFileSync(join(site, path), "utf8");
  }
  const files = {
    list: readFileSync(join(site, "programs.json"), "utf8"),
    site: readFileSync(join(site, "site.json"), "utf8"),
    programs,
    sources,
    worker: await bundle(esbuild, site, "src/run/program_worker.js", "iife"),
  };
  const pageScript = await bundle(esbuild, site, "src/main.js", "esm");
  const styles = ["vendor/xterm/xterm.css", ...all.filter((path) => path.endsWith(".css") && !path.includes("/"))]
    .map((path) => readFileSync(join(site, path), "utf8"))
    .join("\n");
  const licences = all
    .filter((path) => posix.dirname(path) === "licenses" && path.endsWith(".txt"))
    .map((path) => `<h3>${escapeHtml(posix.basename(path))}</h3><pre>${escapeHtml(readFileSync(join(site, path), "utf8"))}</pre>`)
    .join("\n");
  const page = readFileSync(join(site, "index.html"), "utf8");
  const body = page
    .slice(page.indexOf("<body>") + "<body>".length, page.indexOf("</body>"))
    .replace(/<a href="licenses\/">[^<]*<\/a>/, `<details><summary>Lizenzen der verwendeten Pakete</summary>${licences}</details>`);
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
    <script type="application/json" id="lernprogramme-page">${embeddable(JSON.stringify(pageScript))}</script>
    <script type="module">${BOOT}</script>
  </head>
  <body>${body}</body>
</html>
`,
  );
  return 0;
}

process.exitCode = await main(process.argv.slice(2));
