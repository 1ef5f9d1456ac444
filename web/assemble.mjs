// Assembles the static site: the page, its scripts, the files it imports from the npm
// packages, their licences, and the programs.
//
//   node web/assemble.mjs <site folder> <folder with the .wasm programs> [node_modules folder]
//
// The page's files are those of web/ (its .html, .css and .svg) and web/src/**/*.js. The programs are
// copied into <site>/programs/ unless they are there already, each program's picture build in
// place of its plain twin, which the page never runs. node_modules defaults to web/node_modules.
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

/** What the page imports from each package, and the package's licence files. */
const vendored = [
  {
    name: "@xterm/xterm",
    folder: "xterm",
    files: ["lib/xterm.mjs", "css/xterm.css"],
    licences: ["LICENSE"],
  },
  {
    name: "@xterm/addon-fit",
    folder: "xterm-fit",
    files: ["lib/addon-fit.mjs"],
    licences: ["LICENSE"],
  },
  {
    name: "@bjorn3/browser_wasi_shim",
    folder: "browser_wasi_shim",
    files: (root) => scriptsIn(root, "dist"),
    licences: ["LICENSE-MIT", "LICENSE-APACHE"],
  },
  // The package ships no licence file: its licence is the one package.json names, and the
  // notice at the head of dist/viz.js names what it carries in object code.
  { name: "@viz-js/viz", folder: "viz", files: ["dist/viz.js"], licences: [] },
  // CodeMirror reaches the site bundled by vendor-build.mjs; here only the licences of what
  // the bundle holds.
  ...["@codemirror/state", "@codemirror/view", "@codemirror/language", "@codemirror/lang-cpp", "@codemirror/lint", "@codemirror/commands", "@lezer/common", "@lezer/highlight", "@lezer/lr", "@lezer/cpp", "style-mod", "w3c-keyname", "crelt", "@marijn/find-cluster-break"].map(
    (name) => ({ name, folder: name.replace(/^@/, "").replace("/", "-"), files: [], licences: ["LICENSE"] }),
  ),
  // Pyodide, which runs the checker's Python for "Prüfen" (pruefen/pruefen.js): its runtime as
  // the package ships it. Its names stay, since pyodide.mjs finds the others by theirs; an .mjs
  // also keeps it out of the single-file page, which has no use for it.
  {
    name: "pyodide",
    folder: "pyodide",
    files: ["pyodide.mjs", "pyodide.asm.mjs", "pyodide.asm.wasm", "python_stdlib.zip", "pyodide-lock.json"],
    licences: [],
    keepNames: true,
  },
];

/** The .js files of `root`/`folder`, as paths below `root`. */
function scriptsIn(root, folder) {
  return readdirSync(join(root, folder))
    .filter((file) => file.endsWith(".js"))
    .sort()
    .map((file) => `${folder}/${file}`);
}

/** The .js files of `folder` below web/ and of its folders, as paths below web/. */
function scriptsBelow(folder) {
  const entries = readdirSync(join(here, folder), { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name));
  return entries.flatMap((entry) => {
    const path = `${folder}/${entry.name}`;
    if (entry.isDirectory()) return scriptsBelow(path);
    return entry.name.endsWith(".js") ? [path] : [];
  });
}

/** The page's own files, below web/. */
function pageFiles() {
  const top = readdirSync(here).filter((file) => /\.(html|css|svg)$/.test(file));
  return [...top.sort(), ...scriptsBelow("src")];
}

// A source map comment names a file the site does not carry; a browser's developer tools
// would ask for it and get 404.
const SOURCE_MAP = /^\/\/# sourceMappingURL=.*$\n?/gm;

/** A file's name in the site: .mjs becomes .js, which every static host serves as JavaScript. */
function siteName(file) {
  return file.split("/").pop().replace(/\.mjs$/, ".js");
}

function copy(from, to) {
  mkdirSync(dirname(to), { recursive: true });
  copyFileSync(from, to);
}

/** Copies a package's script without its source map comment. */
function copyScript(from, to) {
  mkdirSync(dirname(to), { recursive: true });
  writeFileSync(to, readFileSync(from, "utf8").replace(SOURCE_MAP, ""));
}

function headComment(file) {
  const text = readFileSync(file, "utf8");
  const end = text.indexOf("*/");
  return text.startsWith("/*") && end !== -1 ? text.slice(0, end + 2) : "";
}

/** Copies each package's files and licences; returns the licence files written. */
function vendor(site, modules) {
  const written = [];
  for (const pkg of vendored) {
    const root = join(modules, pkg.name);
    const meta = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
    const files = typeof pkg.files === "function" ? pkg.files(root) : pkg.files;
    for (const file of files) {
      const target = join(site, "vendor", pkg.folder, pkg.keepNames ? file.split("/").pop() : siteName(file));
      if (/\.m?js$/.test(file)) copyScript(join(root, file), target);
      else copy(join(root, file), target);
    }
    for (const licence of pkg.licences) {
      const target = `${pkg.folder}-${licence}.txt`;
      copy(join(root, licence), join(site, "licenses", target));
      written.push({ pkg: meta, file: target });
    }
    if (pkg.licences.length === 0) {
      const target = `${pkg.folder}-NOTICE.txt`;
      const head = headComment(join(root, pkg.files[0]));
      const notice =
        `${meta.name} ${meta.version}\nLicence named in its package.json: ${meta.license}\n` +
        `${meta.repository?.url ?? ""}\n` +
        (head ? `\nThe notice at the head of ${pkg.files[0]}:\n\n${head}\n` : "");
      mkdirSync(join(site, "licenses"), { recursive: true });
      writeFileSync(join(site, "licenses", target), notice);
      written.push({ pkg: meta, file: target });
    }
  }
  return written;
}

/** The files of a tar archive (ustar): name and bytes of each regular file. */
function* tarFiles(bytes) {
  const text = (at, length) => bytes.subarray(at, at + length).toString("latin1").replace(/\0.*$/s, "");
  for (let at = 0; at + 512 <= bytes.length; ) {
    const name = text(at, 100);
    if (name === "") return;
    const size = Number.parseInt(text(at + 124, 12).trim() || "0", 8);
    const type = text(at + 156, 1);
    const prefix = text(at + 345, 155);
    if (type === "0" || type === "") yield { name: prefix ? `${prefix}/${name}` : name, data: bytes.subarray(at + 512, at + 512 + size) };
    at += 512 + Math.ceil(size / 512) * 512;
  }
}

/** The first comment near a text file's head, /* *\/ or a run of // lines, that speaks of copyright or a licence, or "". */
function licenceComment(text) {
  const comments = text.slice(0, 8000).matchAll(/\/\*[\s\S]*?\*\/|(?:[ \t]*\/\/[^\n]*\n)+/g);
  for (const [comment] of comments) if (/copyright|licen[cs]e|public domain/i.test(comment)) return comment.trim();
  return "";
}

/**
 * The compiler's notice: the package ships no licence file, so the notice lists the licences
 * its system root's files state (an SPDX line, or a head comment that speaks of copyright or
 * a licence), each with the number of files that state it and the first of them.
 */
function compilerNotice(site, modules) {
  const root = join(modules, "@yowasp/clang");
  const meta = JSON.parse(readFileSync(join(root, "package.json"), "utf8"));
  const notices = new Map();
  for (const { name, data } of tarFiles(readFileSync(join(root, "gen/llvm-resources.tar")))) {
    if (data.includes(0)) continue;
    const text = data.toString("utf8");
    const spdx = /SPDX-License-Identifier:\s*([^\n*]*?)\s*(?:\*\/)?$/m.exec(text);
    const notice = spdx ? `SPDX-License-Identifier: ${spdx[1]}` : licenceComment(text);
    if (notice === "") continue;
    const entry = notices.get(notice) ?? { count: 0, first: name };
    entry.count += 1;
    notices.set(notice, entry);
  }
  const sections = [...notices]
    .sort((a, b) => b[1].count - a[1].count)
    .map(([notice, { count, first }]) => `==== ${count} file(s), the first usr/${first}\n\n${notice}\n`);
  const target = "clang-NOTICE.txt";
  mkdirSync(join(site, "licenses"), { recursive: true });
  writeFileSync(
    join(site, "licenses", target),
    `${meta.name} ${meta.version}\nLicence named in its package.json: ${meta.license}\n${meta.repository?.url ?? ""}\n\n` +
      "LLVM's clang and lld as WebAssembly, with a wasm32-wasip1 system root: clang's headers,\n" +
      "libc++, libc++abi, wasi-libc and compiler-rt's builtins. The package holds no licence\n" +
      "file; these are the licences its system root's files state:\n\n" +
      sections.join("\n"),
  );
  const ids = [...notices.keys()].flatMap((notice) => (notice.startsWith("SPDX-License-Identifier: ") ? licenceIds(notice.slice(25)) : []));
  return { written: [{ pkg: meta, file: target }], ids };
}

// Where a Debian system keeps the full texts of common licences (base-files), and the
// copyright files of the packages the compiler is built from: its LLVM and wasi-libc, whose
// stand-alone paragraphs hold the texts base-files lacks (MIT, ISC) and LLVM's exception.
const COMMON_LICENCES = "/usr/share/common-licenses";
const DOCS = "/usr/share/doc";
const LLVM_EXCEPTION = "---- LLVM Exceptions to the Apache 2.0 License ----";

/** The SPDX licence identifiers in an expression ("Apache-2.0 WITH LLVM-exception"). */
function licenceIds(expression) {
  return (expression ?? "").split(/[\s()]+/).filter((word) => /^[A-Za-z0-9][A-Za-z0-9.+-]*$/.test(word) && !/^(AND|OR|WITH)$/.test(word));
}

/** The copyright files of this system's clang, LLVM and wasi-libc packages. */
function compilerCopyrights() {
  if (!existsSync(DOCS)) return [];
  return readdirSync(DOCS)
    .filter((name) => /^(clang|llvm)-\d+$|^wasi-libc$/.test(name))
    .sort()
    .map((folder) => join(DOCS, folder, "copyright"))
    .filter((file) => existsSync(file));
}

/** A copyright file's paragraph from line `start`: lines that start with a blank, "." for an empty line. */
function paragraph(lines, start) {
  const body = [];
  for (const line of lines.slice(start)) {
    if (!line.startsWith(" ")) break;
    body.push(line.trim() === "." ? "" : line.slice(1));
  }
  return `${body.join("\n").trim()}\n`;
}

/**
 * The licence `id` as a Debian copyright file of the compiler's packages words it: LLVM's
 * exception inside its Apache-2.0 paragraph, another licence as a stand-alone paragraph
 * "License: <id>" with its text. { text, from } or null.
 */
function copyrightText(id) {
  for (const from of compilerCopyrights()) {
    const lines = readFileSync(from, "utf8").split("\n");
    // The exception's heading is a line of its paragraph; a licence's name heads its text.
    const heading =
      id === "LLVM-exception"
        ? lines.findIndex((line) => line.trim() === LLVM_EXCEPTION)
        : lines.findIndex((line, at) => line === `License: ${id}` && /^ \S/.test(lines[at + 1] ?? ""));
    if (heading !== -1) return { text: paragraph(lines, id === "LLVM-exception" ? heading : heading + 1), from };
  }
  return null;
}

/**
 * The full text of each licence the vendored packages name in their package.json or their
 * files' SPDX lines but do not carry: the packages hold no such text, a Debian system does.
 * A text this system lacks is listed as missing. Returns [{ id, file, from }].
 */
function fullTexts(site, written, compilerIds) {
  const ids = new Set([...written.filter(({ file }) => file.endsWith("-NOTICE.txt")).flatMap(({ pkg }) => licenceIds(pkg.license)), ...compilerIds]);
  const texts = [];
  for (const id of [...ids].sort()) {
    const file = `full-${id}.txt`;
    let found = null;
    if (existsSync(join(COMMON_LICENCES, id))) found = { text: readFileSync(join(COMMON_LICENCES, id), "utf8"), from: join(COMMON_LICENCES, id) };
    else found = copyrightText(id);
    if (found) writeFileSync(join(site, "licenses", file), `${id}, as ${found.from} words it:\n\n${found.text}`);
    texts.push({ id, file: found ? file : null, from: found?.from ?? null });
  }
  return texts;
}

function licenceIndex(site, written, texts) {
  const items = written
    .map(({ pkg, file }) => `<li>${pkg.name} ${pkg.version} (${pkg.license}): <a href="${file}">${file}</a></li>`)
    .join("\n      ");
  const full = texts
    .map(({ id, file, from }) => (file ? `<li>${id}: <a href="${file}">${file}</a> (aus ${from})</li>` : `<li>${id}: auf diesem System nicht gefunden</li>`))
    .join("\n      ");
  writeFileSync(
    join(site, "licenses", "index.html"),
    `<!doctype html>
<html lang="de">
  <head>
    <meta charset="utf-8" />
    <meta http-equiv="Content-Security-Policy" content="default-src 'self'" />
    <title>Lizenzen</title>
    <link rel="icon" href="../favicon.svg" type="image/svg+xml" />
  </head>
  <body>
    <h1>Die Lizenzen der Pakete, die diese Seite mitbringt</h1>
    <ul>
      ${items}
    </ul>
    <h2>Die vollen Texte der Lizenzen, die diese Pakete nennen, aber nicht mitbringen</h2>
    <ul>
      ${full}
    </ul>
  </body>
</html>
`,
  );
}

function programs(site, from) {
  const target = join(site, "programs");
  if (resolve(from) === resolve(target)) return;
  const all = readdirSync(from).filter((file) => file.endsWith(".wasm"));
  const run = all.filter((file) => !all.includes(file.replace(/\.wasm$/, "_pictures.wasm")));
  for (const file of run) copy(join(from, file), join(target, file));
}

function main([site, programsFrom, modules = join(here, "node_modules")]) {
  if (!site || !programsFrom) {
    console.error("usage: node assemble.mjs <site folder> <programs folder> [node_modules folder]");
    return 2;
  }
  if (!existsSync(modules)) {
    console.error(`${modules} is missing: run npm ci first`);
    return 1;
  }
  for (const file of pageFiles()) copy(join(here, file), join(site, file));
  const compiler = compilerNotice(site, modules);
  const written = [...vendor(site, modules), ...compiler.written];
  licenceIndex(site, written, fullTexts(site, written, compiler.ids));
  programs(site, programsFrom);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
