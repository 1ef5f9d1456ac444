// compile.js under node, as the page's Worker will use it: dlistmenu built from the original
// List.cpp and from a learner's mistakes, the builds run through the web build's node host
// (the golden cases' wrapper) beside the picture program CMake built with clang-14.
//
//   node compile_test.mjs <site folder> <node_modules folder> <work folder>
//        <reference dlistmenu_pictures.wasm> <wrapper command>...
//
// Writes <work>/original/<program>_pictures.wasm for dlistmenu, stackmenu and stacksort, on
// which CTest then runs every golden case of the program, and <work>/mistakes/<name>.wasm, the
// learner's mistakes the page's Prüfen test checks (built once, here, for both).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { closeSync, mkdirSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { WASI } from "node:wasi";
import { LearnerCompiler, explainFault, locateFault } from "../compile.js";

const [site, modules, work, reference, ...wrapper] = process.argv.slice(2);
const { runLLVM } = await import(pathToFileURL(join(modules, "@yowasp/clang/gen/bundle.js")).href);
const quietLLVM = (args, tree, options) => runLLVM(args, tree, { ...options, fetchProgress: () => {} });
const compiler = new LearnerCompiler({
  runLLVM: quietLLVM,
  load: async (path) => new Uint8Array(readFileSync(join(site, "learner", path))),
});
mkdirSync(work, { recursive: true });

const listCpp = await compiler.original("dlistmenu", "dlistmenu/List.cpp");
const listH = await compiler.original("dlistmenu", "dlistmenu/List.h");

/** List.cpp with `from` replaced by `to`: `from` must be there, or the test tests nothing. */
function edited(text, from, to) {
  assert.ok(text.includes(from), `the original has no ${JSON.stringify(from)}`);
  return text.replace(from, to);
}

/** A run of `wasm` through the golden cases' host with `input`: stdout and the pictures. */
function hostRun(wasm, input) {
  const program = join(work, "run.wasm");
  const pictures = join(work, "run.fd3");
  writeFileSync(program, wasm);
  const run = spawnSync(wrapper[0], [...wrapper.slice(1), "--fd3", pictures, "--arg", "0", program], { input });
  assert.equal(run.status, 0, `the run ended with ${run.status}: ${run.stderr}`);
  return { stdout: run.stdout.toString(), pictures: readFileSync(pictures, "utf8") };
}

/** The pictures of a run, one JSON object a line. */
const picturesOf = (text) => text.split("\n").filter((line) => line !== "").map((line) => JSON.parse(line));

/** A run in this process, so that the error it ends with is an object with V8's stack. */
async function runHere(wasm, input) {
  const stdin = join(work, "stdin.txt");
  writeFileSync(stdin, input);
  const fds = [openSync(stdin, "r"), openSync("/dev/null", "w")];
  const wasi = new WASI({ version: "preview1", args: ["dlistmenu"], env: {}, stdin: fds[0], stdout: fds[1], stderr: fds[1], returnOnExit: true });
  try {
    wasi.start(await WebAssembly.instantiate(await WebAssembly.compile(wasm), wasi.getImportObject()));
    return null;
  } catch (error) {
    return error;
  } finally {
    fds.forEach(closeSync);
  }
}

const ANNA = "Anna Berg\n01.01.2000\nWeg 1\n4711\n";
// The session of testing/pictures_check.py: every kind of step, the sample fill first.
const SESSION = `n\n1\n${ANNA}6\nUdo Falk\n02.02.2002\nPlatz 2\n999\n2\n5\n23456\n5\n1\n3\n4\nx\n7\n`;
const referencePictures = hostRun(readFileSync(reference), SESSION);
const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FAILED ${name}\n${error.stack}`);
  }
}

await check("the original List.cpp builds warning-free and draws what the clang-14 build draws", async () => {
  const build = await compiler.build("dlistmenu", { "dlistmenu/List.cpp": `${listCpp}\n` });
  assert.equal(build.diagnostics, "");
  assert.ok(build.ok);
  assert.deepEqual(build.compiled, ["dlistmenu/List.cpp"]);
  assert.equal(build.precompiled, "pch/dlistmenu.pch");
  mkdirSync(join(work, "original"), { recursive: true });
  writeFileSync(join(work, "original", "dlistmenu_pictures.wasm"), build.wasm);
  assert.deepEqual(hostRun(build.wasm, SESSION), referencePictures);
});

// The other containers, each from its own editable file: a header reaches the units that
// include it. CTest runs their golden cases on these builds too.
for (const [program, path] of [["stackmenu", "stackmenu/Stack.cpp"], ["stacksort", "stacksort/src/StackSpeicher.h"]]) {
  await check(`${program} builds warning-free from its original ${path}`, async () => {
    const build = await compiler.build(program, { [path]: `${await compiler.original(program, path)}\n` });
    assert.equal(build.diagnostics, "");
    assert.ok(build.ok);
    assert.ok(build.compiled.includes(path) || path.endsWith(".h"));
    assert.match(build.precompiled, path.endsWith(".h") ? /^pch\/standard-\d+\.pch$/ : new RegExp(`^pch/${program}\\.pch$`));
    writeFileSync(join(work, "original", `${program}_pictures.wasm`), build.wasm);
  });
}

/** Builds dlistmenu from `text` as List.cpp, which must build, and keeps it as mistakes/<name>.wasm. */
async function mistake(name, text) {
  const build = await compiler.build("dlistmenu", { "dlistmenu/List.cpp": text });
  assert.ok(build.ok, build.diagnostics);
  mkdirSync(join(work, "mistakes"), { recursive: true });
  writeFileSync(join(work, "mistakes", `${name}.wasm`), build.wasm);
  return build;
}

// Built once: the next two checks and the page's Prüfen test run it.
let noPrev = null;
const withoutPrev = () => (noPrev ??= mistake("no_prev", edited(listCpp, "head->prev = elem;", "")));

await check("enqueuehead without head->prev = elem; builds and its picture marks the broken link", async () => {
  const build = await withoutPrev();
  const [fill] = picturesOf(hostRun(build.wasm, "n\n7\n").pictures);
  assert.match(fill.dot, /#d00000/);
  assert.match(fill.dot, /der Weg über prev ab tail endet bei Hanno Zimmermann \(12345\), aber head zeigt auf Ewald Kuhlmann \(34567\)/);
  const [originalFill] = picturesOf(referencePictures.pictures);
  assert.doesNotMatch(originalFill.dot, /#d00000/);
});

await check("a remove through the missing prev stops with a German message naming the function", async () => {
  const build = await withoutPrev();
  // Volker is in the middle of the sample list: his prev is the link enqueuehead left null.
  const error = await runHere(build.wasm, "n\n5\n23456\n7\n");
  assert.ok(error instanceof WebAssembly.RuntimeError, `the run ended with ${error}`);
  const message = explainFault(error, await locateFault(quietLLVM, error, build.wasm));
  const line = listCpp.split("\n").findIndex((text) => text.includes("elem->prev->next = elem->next;")) + 1;
  assert.equal(message, "Das Programm wurde angehalten: ein Nullzeiger wurde dereferenziert (ein Zugriff über einen Zeiger, " +
    `der auf nichts zeigt) in der Funktion List::unlink(List::ListElem*) (dlistmenu/List.cpp, Zeile ${line}).`);
  // The same session with the link in place ends normally.
  const original = await compiler.build("dlistmenu", {});
  assert.equal(await runHere(original.wasm, "n\n5\n23456\n7\n"), null);
});

await check("a remove that finds no record and writes without end builds", async () => {
  // Prüfen in the page cuts its output at the checker's bound (browser.pruefen_page).
  const endless = edited(listCpp, "    return false;\n}\n\nvoid List::unlink", '    for (;;) std::cout << "endlos\\n";\n}\n\nvoid List::unlink');
  await mistake("flooding", edited(endless, "#include <cassert>", "#include <cassert>\n#include <iostream>"));
});

await check("a fault inside standard library code inlined into a function names the function's line, not the library's header", async () => {
  // Listing a record through a pointer past the end of memory: the read happens in libc++'s
  // stream code inlined into ausgabeZeile.
  const bad = "ausgabeZeile(out, *reinterpret_cast<const Student*>(0x7fffff00));";
  const build = await compiler.build("dlistmenu", { "dlistmenu/List.cpp": edited(listCpp, "ausgabeZeile(out, elem->data);", bad) });
  assert.ok(build.ok, build.diagnostics);
  const error = await runHere(build.wasm, "n\n3\n7\n");
  assert.ok(error instanceof WebAssembly.RuntimeError, `the run ended with ${error}`);
  const where = await locateFault(quietLLVM, error, build.wasm);
  assert.ok(where && !where.path.startsWith("usr/"), `located at ${JSON.stringify(where)}`);
  assert.match(explainFault(error, where), /^Das Programm wurde angehalten: ein Zugriff auf Speicher außerhalb des Programms \(ein ungültiger Zeiger\) in der Funktion .* \((dlistmenu|stackmenu)\/[^,]+, Zeile \d+\)\.$/);
});

await check("a typo is a coloured diagnostic and a record at its line and column", async () => {
  const build = await compiler.build("dlistmenu", { "dlistmenu/List.cpp": edited(listCpp, "head->prev = elem;", "head->prev = elem") });
  assert.ok(!build.ok);
  assert.equal(build.wasm, null);
  assert.match(build.diagnostics, /\x1b\[/);
  const line = listCpp.split("\n").findIndex((text) => text.includes("head->prev = elem;")) + 1;
  const column = listCpp.split("\n")[line - 1].indexOf("elem;") + "elem".length + 1;
  assert.deepEqual(build.records[0], { path: "dlistmenu/List.cpp", line, column, severity: "error", message: "expected ';' after expression" });
});

await check("a typo in List.h is one record at its line, from the first unit that includes it", async () => {
  const build = await compiler.build("dlistmenu", { "dlistmenu/List.h": edited(listH, "ListElem* next {nullptr};", "ListElem* next {nullptr}") });
  assert.ok(!build.ok);
  assert.deepEqual(build.compiled, ["dlistmenu/List.cpp"]);
  const line = listH.split("\n").findIndex((text) => text.includes("ListElem* next {nullptr};")) + 1;
  const errors = build.records.filter((record) => record.severity === "error");
  assert.deepEqual(errors.map(({ path, line: at }) => `${path}:${at}`), [`dlistmenu/List.h:${line}`]);
});

await check("an edited List.h rebuilds every unit that includes it, with the standard headers precompiled alone", async () => {
  // A field more changes ListElem's layout: an object built with the old header would misread it.
  const header = edited(listH, "ListElem* next", "long visits = 0;\n        ListElem* next");
  const build = await compiler.build("dlistmenu", { "dlistmenu/List.h": header });
  assert.ok(build.ok, build.diagnostics);
  assert.match(build.precompiled, /^pch\/standard-\d+\.pch$/);
  assert.deepEqual(build.compiled, ["dlistmenu/List.cpp", "pictures/dlistmenu_pictures.cpp", "dlistmenu/ListMenu.cpp"]);
  assert.equal(hostRun(build.wasm, SESSION).stdout, referencePictures.stdout);
});

rmSync(join(work, "run.wasm"), { force: true });
if (failures.length > 0) {
  console.log(`${failures.length} failed: ${failures.join("; ")}`);
  process.exitCode = 1;
}
