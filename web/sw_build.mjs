// Writes the site's service worker (sw.js) into the site, with the hash of each group of
// files the site carries, so that a build that changes a file changes that group's cache name:
// the browser sees a new service worker, which fetches the group afresh and deletes the old
// cache. Groups: each folder of vendor/ (a package), learner/, and the rest (the page and its
// programs). Taken on install: what the page needs to run every program, never Pyodide, the
// compiler or the learner's objects, which are cached when first fetched.
//
//   node web/sw_build.mjs <site folder> <sw.js>
//
// The file is written only when it changes, so an unchanged site keeps its service worker.
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// Not in the cache at all: the worker itself, and the one-file page, which opens from a file.
const UNCACHED = new Set(["sw.js", "lernprogramme.html"]);
// Taken on install: the page, its scripts, styles, programs, their sources and list.
const PRECACHED = [/^[^/]+\.(html|css|svg|json)$/, /^src\//, /^programs\//, /^vendor\/(xterm|xterm-fit|browser_wasi_shim|codemirror|viz)\//];

/** Every file of `folder` below it, as sorted paths with "/". */
function filesOf(folder, prefix = "") {
  return readdirSync(join(folder, prefix), { withFileTypes: true })
    .flatMap((entry) => {
      const path = prefix ? `${prefix}/${entry.name}` : entry.name;
      return entry.isDirectory() ? filesOf(folder, path) : [path];
    })
    .sort();
}

/** The group of `path`: its vendor/ package's folder, learner/, or "" for the rest. */
function groupOf(path) {
  const vendor = /^vendor\/[^/]+\//.exec(path);
  if (vendor) return vendor[0];
  return path.startsWith("learner/") ? "learner/" : "";
}

function main([site, out]) {
  if (!site || !out) {
    console.error("usage: node sw_build.mjs <site folder> <sw.js>");
    return 2;
  }
  const template = readFileSync(new URL("sw.js", import.meta.url), "utf8");
  const files = filesOf(site).filter((path) => !UNCACHED.has(path));
  const hashes = new Map();
  for (const path of files) {
    const group = groupOf(path);
    if (!hashes.has(group)) hashes.set(group, createHash("sha256"));
    // The name and the length before the bytes: two files cannot run into each other.
    const bytes = readFileSync(join(site, path));
    hashes.get(group).update(`${path}\0${bytes.length}\0`).update(bytes);
  }
  const groups = {};
  for (const [group, hash] of [...hashes].sort()) {
    const label = group === "" ? "site" : group.replace(/\/$/, "").replaceAll("/", "-");
    groups[group] = `${label}-${hash.digest("hex").slice(0, 16)}`;
  }
  // The .gz and .br twins a server may send in their place are never asked for by name.
  const precache = files.filter((path) => !/\.(gz|br)$/.test(path) && PRECACHED.some((pattern) => pattern.test(path)));
  const text = template
    .replace("/* groups */ {}", JSON.stringify(groups, null, 2))
    .replace("/* precache */ []", JSON.stringify(precache, null, 2));
  if (text === template) throw new Error("sw.js: its placeholders are gone");
  if (!existsSync(out) || readFileSync(out, "utf8") !== text) writeFileSync(out, text);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
