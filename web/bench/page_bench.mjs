// What the page costs a learner who checks their program, measured in headless Chromium on the
// site served from 127.0.0.1: the first visit's bytes (the page, and what the service worker
// takes on install), Prüfen over all of dlistmenu's cases (Pyodide's start, the runs, the
// judging; cold, then warm), and a second visit: its bytes and its time until the program's
// first prompt, then Prüfen with Pyodide from the cache; and where the page compiles the
// learner's code, its first build on each visit: the compiler from the network, then from the cache.
//
//   node bench/page_bench.mjs [site folder]      (from build/web/npm, after the web build)
//
// Prints figures; asserts nothing.
import { resolve } from "node:path";
import { launch, serve, settled } from "../tests/harness.mjs";

const site = resolve(process.argv[2] ?? "../site");
const server = await serve(site);
const chrome = await launch();
const kb = (bytes) => `${(bytes / 1024).toFixed(0).padStart(7)} KB`;
const ms = (value) => `${value.toFixed(0).padStart(7)} ms`;

/** Clicks Prüfen and times its phases from the status line's states. */
async function check(page) {
  await page.evaluate(() => {
    window.checkPhases = [];
    const status = document.querySelector("#pruefen-status");
    window.checkObserver?.disconnect();
    window.checkObserver = new MutationObserver(() => {
      const state = status.dataset.state;
      if (window.checkPhases.at(-1)?.state !== state) window.checkPhases.push({ state, at: performance.now() });
    });
    window.checkObserver.observe(status, { attributes: true, attributeFilter: ["data-state"] });
    window.checkPhases.push({ state: "click", at: performance.now() });
  });
  await page.click("#pruefen");
  await page.waitForFunction(() => ["passed", "failed"].includes(document.querySelector("#pruefen-status").dataset.state), { timeout: 300000 });
  const phases = await page.evaluate(() => window.checkPhases);
  const at = (state) => phases.find((phase) => phase.state === state)?.at;
  const end = phases.at(-1).at;
  return {
    start: at("running") - at("click"),
    runs: at("judging") - at("running"),
    judging: end - at("judging"),
    total: end - at("click"),
    verdict: await page.$eval("#pruefen-status", (element) => element.textContent),
  };
}

/**
 * The time and bytes of the page's own build of the shown program (window.lernprogramme.build,
 * with the compiler in the page), or null in a site without it.
 */
async function build(page) {
  if (!(await page.evaluate(() => typeof window.lernprogramme.build === "function"))) return null;
  const before = server.sent();
  const started = performance.now();
  const result = await page.evaluate(async () => {
    const done = await window.lernprogramme.build();
    return { ok: done.ok };
  });
  return { ms: performance.now() - started, bytes: server.sent() - before, ok: result.ok };
}

function printBuild(name, figures) {
  if (!figures) console.log(`${name.padEnd(44)} (no compiler in this page: window.lernprogramme.build is missing)`);
  else console.log(`${name.padEnd(44)} ${ms(figures.ms)}  ${kb(figures.bytes)}${figures.ok ? "" : "  (the build failed)"}`);
}

function printCheck(name, figures) {
  console.log(`${name.padEnd(44)} ${ms(figures.total)}  (Pyodide start and cases ${ms(figures.start)}, runs ${ms(figures.runs)}, judging ${ms(figures.judging)})`);
}

try {
  const page = await chrome.browser.newPage();
  await page.setViewport({ width: 1500, height: 900 });
  let before = server.sent();
  let started = performance.now();
  await page.goto(`${server.url}index.html#dlistmenu`);
  await settled(page);
  const firstReady = performance.now() - started;
  // The page's own fetches, from its timings: the service worker's install fetches beside them.
  const firstPage = await page.evaluate(() =>
    [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")].reduce((sum, entry) => sum + entry.encodedBodySize, 0),
  );
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 60000 });
  const firstWithInstall = server.sent() - before;
  console.log(`first visit until the first prompt              ${ms(firstReady)}  ${kb(firstPage)}`);
  console.log(`first visit with the service worker's install                ${kb(firstWithInstall)}`);

  before = server.sent();
  printCheck("Prüfen, all dlistmenu cases, cold", await check(page));
  console.log(`  Pyodide, the checker and the cases fetched              ${kb(server.sent() - before)}`);
  const warm = await check(page);
  printCheck("Prüfen again, Pyodide warm", warm);
  console.log(`  ${warm.verdict}`);

  printBuild("first build in the page (compiler download, start)", await build(page));

  // Let the cache take in what Prüfen fetched before the second visit.
  await page.waitForFunction(
    async () => (await Promise.all(["pyodide.asm.wasm", "python_stdlib.zip"].map((name) => caches.match(new URL(`vendor/pyodide/${name}`, location.href))))).every(Boolean),
    { timeout: 60000, polling: 200 },
  );
  before = server.sent();
  started = performance.now();
  await page.reload();
  await settled(page);
  const secondReady = performance.now() - started;
  const secondBytes = server.sent() - before;
  console.log(`second visit until the first prompt             ${ms(secondReady)}  ${kb(secondBytes)}`);
  before = server.sent();
  printCheck("Prüfen on the second visit, Pyodide cached", await check(page));
  console.log(`  fetched from the network                                 ${kb(server.sent() - before)}`);
  printBuild("second visit, first build (compiler from the cache)", await build(page));
} finally {
  await chrome.close();
  await server.close();
}
