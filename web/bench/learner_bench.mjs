// What a learner waits for when the page compiles their List.cpp, measured under node with the
// page's compiler and compile.js: the compiler's start, a cold first build, a warm rebuild
// after a one-line edit of List.cpp and after one of List.h, a typo's diagnostics; and what the
// null-dereference check costs, in bytes and in run time on a long session.
//
//   node bench/learner_bench.mjs [site folder]      (from build/web/npm, after the web build)
//
// Prints figures; asserts nothing.
import { closeSync, openSync, readFileSync, unlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { WASI } from "node:wasi";

const REPEATS = 5;
const site = resolve(process.argv[2] ?? "../site");
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const format = (ms) => `${ms.toFixed(0).padStart(6)} ms`;

let started = performance.now();
const { runLLVM } = await import("@yowasp/clang");
const { LearnerCompiler } = await import(pathToFileURL(join(site, "learner/compile.js")).href);
const quietLLVM = (args, tree, options) => runLLVM(args, tree, { ...options, fetchProgress: () => {} });
await quietLLVM(null);
const startMs = performance.now() - started;

const load = async (path) => new Uint8Array(readFileSync(join(site, "learner", path)));
const compiler = new LearnerCompiler({ runLLVM: quietLLVM, load });
const listCpp = await compiler.original("dlistmenu", "dlistmenu/List.cpp");
const listH = await compiler.original("dlistmenu", "dlistmenu/List.h");
// Each edit differs from the last, as a learner's do: a comment line with a counter.
let edits = 0;
const edit = (text) => `${text}// ${++edits}\n`;

started = performance.now();
const first = await compiler.build("dlistmenu", { "dlistmenu/List.cpp": edit(listCpp) });
const firstMs = performance.now() - started;

async function measure(name, makeEdits, repeats = REPEATS) {
  const builds = [];
  for (let i = 0; i < repeats; i++) builds.push(await compiler.build("dlistmenu", makeEdits()));
  const pick = (field) => median(builds.map((build) => build[field]));
  console.log(`${name.padEnd(42)} ${format(pick("milliseconds"))}  (compile ${format(pick("compileMs"))}, link ${format(pick("linkMs"))})`);
  return builds[0];
}

console.log(`compiler start (fetch and compile its modules)  ${format(startMs)}`);
console.log(`cold first build of List.cpp (after the start)  ${format(firstMs)}  (compile ${format(first.compileMs)}, link ${format(first.linkMs)})`);
await measure("warm rebuild, one-line edit of List.cpp", () => ({ "dlistmenu/List.cpp": edit(listCpp) }));
await measure("warm rebuild, edit of List.h (3 units)", () => ({ "dlistmenu/List.h": edit(listH) }), 3);
const typo = await measure("a typo's diagnostics", () => ({ "dlistmenu/List.cpp": edit(listCpp.replace("head->prev = elem;", "head->prev = elem")) }));
console.log(`  ${typo.records.length} record(s), the first ${typo.records[0]?.path}:${typo.records[0]?.line}:${typo.records[0]?.column}`);

// The null check's cost: the program built with and without it, both from a List.h edited by
// a comment, so that both compile the same three units.
const manifest = await compiler.getManifest();
const unchecked = new LearnerCompiler({ runLLVM: quietLLVM, load });
unchecked.manifest = { ...manifest, cc1Learner: manifest.cc1Learner.filter((arg) => !arg.startsWith("-fsanitize")) };
const header = { "dlistmenu/List.h": edit(listH) };
const withCheck = await compiler.build("dlistmenu", header);
const withoutCheck = await unchecked.build("dlistmenu", header);

// A long session without pictures: 2,000 records put in at the head, both listings, and all
// taken off the tail again, each dequeue a walk through the list.
const entries = Array.from({ length: 2000 }, (_, i) => `1\nName ${i}\n01.01.2000\nWeg ${i}\n${10000 + i}\n`).join("");
const input = join(tmpdir(), `learner_bench_${process.pid}.txt`);
writeFileSync(input, `n\n${entries}3\n4\n${"2\n".repeat(2003)}7\n`);
async function runMs(wasm) {
  const module = await WebAssembly.compile(wasm);
  const times = [];
  for (let i = 0; i < REPEATS; i++) {
    const fds = [openSync(input, "r"), openSync("/dev/null", "w")];
    const wasi = new WASI({ version: "preview1", args: ["dlistmenu"], env: {}, stdin: fds[0], stdout: fds[1], stderr: fds[1], returnOnExit: true });
    const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
    const start = performance.now();
    wasi.start(instance);
    times.push(performance.now() - start);
    fds.forEach(closeSync);
  }
  return median(times);
}
const checkedRun = await runMs(withCheck.wasm);
const uncheckedRun = await runMs(withoutCheck.wasm);
unlinkSync(input);
const kb = (bytes) => `${(bytes / 1024).toFixed(0)} KB`;
console.log(`null check: program ${kb(withCheck.wasm.length)} with, ${kb(withoutCheck.wasm.length)} without; ` +
  `a 2,000-record session ${format(checkedRun)} with, ${format(uncheckedRun)} without`);
const original = readFileSync(join(site, "programs/dlistmenu_pictures.wasm"));
console.log(`the clang-14 picture program (stripped): ${kb(original.length)}`);
