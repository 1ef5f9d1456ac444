// Figures of Prüfen under node, printed, never a pass or fail: Pyodide's start with the
// checker, judging all of a program's cases (the runs made first, through the golden cases'
// wrapper), and the bytes the site ships for it, gzipped and with brotli.
//
//   node <build>/npm/bench/pruefen_bench.mjs <site>/src/pruefen/pruefen.js <build>/bin <program>
//        <wrapper word>...
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { pathToFileURL } from "node:url";
import { brotliCompressSync, gzipSync } from "node:zlib";
import { runAll } from "../tests/wrapper_runs.mjs";

const [pruefenJs, bin, program, ...wrapper] = process.argv.slice(2);
if (!program || wrapper.length === 0) {
  console.error("usage: node pruefen_bench.mjs <site>/src/pruefen/pruefen.js <build>/bin <program> <wrapper word>...");
  process.exit(2);
}

const seconds = (from) => ((performance.now() - from) / 1000).toFixed(2);
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

let started = performance.now();
const { loadChecker } = await import(pathToFileURL(pruefenJs).href);
const pruefen = await loadChecker();
console.log(`Pyodide started, checker loaded: ${seconds(started)} s (resident ${(process.memoryUsage().rss / 1e6).toFixed(0)} MB)`);

started = performance.now();
const cases = (await pruefen.cases(program)).filter((item) => !item.terminal);
console.log(`${program}'s cases read: ${seconds(started)} s (${cases.length} cases)`);

started = performance.now();
const { timeout } = await pruefen.limits();
const runs = await runAll([...wrapper, join(bin, `${program}.wasm`)], cases, timeout);
console.log(`${program}'s cases run through the wrapper: ${seconds(started)} s`);

const times = [];
let report;
for (let round = 0; round < 5; round++) {
  started = performance.now();
  report = await pruefen.judge(program, runs);
  times.push(performance.now() - started);
}
console.log(`all ${runs.length} runs judged, both reports: ${(median(times) / 1000).toFixed(3)} s (median of 5; ${report.passed} of ${report.total} pass)`);

/** Every file below `folder`. */
const filesOf = (folder) =>
  readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? filesOf(join(folder, entry.name)) : [join(folder, entry.name)],
  );
const site = dirname(dirname(dirname(pruefenJs)));
for (const [what, files] of [
  ["Pyodide (vendor/pyodide/)", filesOf(join(site, "vendor", "pyodide"))],
  ["checker, cases (pruefen/), the page's Prüfen (src/pruefen/)", [...filesOf(join(site, "pruefen")), ...filesOf(join(site, "src", "pruefen"))]],
]) {
  const raw = files.reduce((sum, file) => sum + statSync(file).size, 0);
  const packed = (pack) => files.reduce((sum, file) => sum + pack(readFileSync(file)).length, 0);
  const gzipped = packed((data) => gzipSync(data, { level: 9 }));
  const brotli = packed((data) => brotliCompressSync(data));
  const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;
  console.log(`${what}: ${mb(raw)}, gzipped ${mb(gzipped)}, brotli ${mb(brotli)} (${files.length} files)`);
}
