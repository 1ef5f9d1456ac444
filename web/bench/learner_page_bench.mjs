// What a learner waits for when the page compiles their List.cpp, measured in headless
// Chromium on the site served from 127.0.0.1: the cold first build (the compiler downloaded,
// started, List.cpp compiled and linked), warm rebuilds after a one-line edit of List.cpp and
// after one of List.h, a typo's diagnostics, the bytes the page downloaded for it, and the
// renderer's peak memory; then the same first build in a second tab of the same browser, to
// show what the browser's caches keep of the compiler between visits.
//
//   node bench/learner_page_bench.mjs [site folder]      (from build/web/npm, after the web build)
//
// Prints figures; asserts nothing.
import { readFileSync } from "node:fs";
import { start } from "../tests/harness.mjs";

const REPEATS = 3;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const format = (ms) => `${ms.toFixed(0).padStart(6)} ms`;
const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;

const env = await start();

/** The peak resident memory (VmHWM) of the browser's renderer processes, the largest. */
function rendererPeak() {
  const root = env.browser.process()?.pid;
  if (!root) return null;
  let peak = 0;
  const children = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean);
    } catch {
      return [];
    }
  };
  const walk = (pid) => {
    for (const child of children(pid)) {
      try {
        const cmdline = readFileSync(`/proc/${child}/cmdline`, "utf8");
        if (cmdline.includes("--type=renderer")) {
          const hwm = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${child}/status`, "utf8"));
          if (hwm) peak = Math.max(peak, Number(hwm[1]) * 1024);
        }
      } catch {
        // Gone meanwhile.
      }
      walk(child);
    }
  };
  walk(root);
  return peak;
}

/** Opens dlistmenu in a new tab, counting the bytes every response of it (workers too) brought. */
async function open() {
  const page = await env.browser.newPage();
  const session = await page.createCDPSession();
  const counted = { bytes: 0 };
  // The workers' requests are their own targets' (dedicated workers): counted through
  // auto-attach, each held until its network is watched.
  const count = async (cdp) => {
    cdp.on("Network.loadingFinished", ({ encodedDataLength }) => (counted.bytes += encodedDataLength));
    cdp.on("sessionattached", (child) => count(child).catch(() => {}));
    await cdp.send("Network.enable");
    await cdp.send("Target.setAutoAttach", { autoAttach: true, waitForDebuggerOnStart: true, flatten: true }).catch(() => {});
    await cdp.send("Runtime.runIfWaitingForDebugger").catch(() => {});
  };
  await count(session);
  await page.goto(`${env.url}index.html#dlistmenu`);
  await page.waitForFunction(() => window.lernprogramme.sources?.view && !document.querySelector("#editor-controls").hidden, { timeout: 60000 });
  return { page, counted };
}

const timed = async (page, path, text) =>
  page.evaluate(
    async (file, content) => {
      window.lernprogramme.setSource(file, content);
      const started = performance.now();
      const result = await window.lernprogramme.build();
      return { ...result, wall: performance.now() - started };
    },
    path,
    text,
  );

const { page, counted } = await open();
const listCpp = await page.evaluate(() => window.lernprogramme.source("dlistmenu/List.cpp"));
const listH = await page.evaluate(() => window.lernprogramme.source("dlistmenu/List.h"));
let edits = 0;
const edit = (text) => `${text}// ${++edits}\n`;
const before = counted.bytes;

const first = await timed(page, "dlistmenu/List.cpp", edit(listCpp));
const firstBytes = counted.bytes - before;
console.log(`cold first build (download, compiler start, compile, link) ${format(first.wall)}  (compile.js: compile ${format(first.compileMs)}, link ${format(first.linkMs)})`);
console.log(`  downloaded for it: ${mb(firstBytes)} (as sent: this server does not compress)`);

async function measure(name, path, makeText, repeats = REPEATS) {
  const builds = [];
  for (let i = 0; i < repeats; i++) builds.push(await timed(page, path, makeText()));
  const pick = (field) => median(builds.map((build) => build[field]));
  console.log(`${name.padEnd(58)} ${format(pick("wall"))}  (compile ${format(pick("compileMs"))}, link ${format(pick("linkMs"))})`);
}
await measure("warm rebuild, one-line edit of List.cpp", "dlistmenu/List.cpp", () => edit(listCpp));
await measure("warm rebuild, edit of List.h (3 units)", "dlistmenu/List.h", () => edit(listH));
await page.evaluate(() => window.lernprogramme.setSource("dlistmenu/List.h", window.lernprogramme.sources.fileOf("dlistmenu/List.h").original));
await measure("a typo's diagnostics", "dlistmenu/List.cpp", () => edit(listCpp.replace("head->prev = elem;", "head->prev = elem")));
console.log(`renderer's peak memory (VmHWM): ${mb(rendererPeak() ?? 0)}`);

// A second tab: a fresh worker, the browser's HTTP cache and code cache as they are.
const second = await open();
const secondBefore = second.counted.bytes;
const again = await timed(second.page, "dlistmenu/List.cpp", edit(listCpp));
console.log(`first build in a second tab of the same browser             ${format(again.wall)}  (downloaded ${mb(second.counted.bytes - secondBefore)})`);
// What the browser can keep of the compiler's compiled module (llvm.core.wasm, 75 MB): a
// WebAssembly.Module in IndexedDB, or its compiled code cached beside a Cache API response
// that compileStreaming reads again.
const reuse = await second.page.evaluate(async () => {
  const url = new URL("vendor/clang/llvm.core.wasm", location.href).href;
  const time = async (body) => {
    const started = performance.now();
    const value = await body();
    return { ms: performance.now() - started, value };
  };
  const plain = await time(() => WebAssembly.compileStreaming(fetch(url)));
  let stored;
  try {
    const db = await new Promise((done, fail) => {
      const request = indexedDB.open("bench-compiler", 1);
      request.onupgradeneeded = () => request.result.createObjectStore("modules");
      request.onsuccess = () => done(request.result);
      request.onerror = () => fail(request.error);
    });
    await new Promise((done, fail) => {
      const transaction = db.transaction("modules", "readwrite");
      transaction.objectStore("modules").put(plain.value, url);
      transaction.oncomplete = done;
      transaction.onerror = () => fail(transaction.error);
    });
    stored = "kept";
  } catch (error) {
    stored = `refused (${error.name})`;
  }
  const cache = await caches.open("bench-compiler");
  await cache.put(url, await fetch(url));
  const fromCache = [];
  for (let i = 0; i < 3; i++) {
    fromCache.push((await time(async () => WebAssembly.compileStreaming(await cache.match(url)))).ms);
    // V8 writes a module's code to the cache once it has been optimised: give it the time.
    await new Promise((done) => setTimeout(done, 3000));
  }
  await caches.delete("bench-compiler");
  return { plain: plain.ms, stored, fromCache };
});
console.log(`the compiler's module: compileStreaming from the network ${format(reuse.plain)}; a WebAssembly.Module in IndexedDB: ${reuse.stored}`);
console.log(`  compileStreaming of a Cache API response, three times 3 s apart: ${reuse.fromCache.map(format).join(",")}`);
await page.evaluate(() => window.lernprogramme.sources.reset());
await env.close();
