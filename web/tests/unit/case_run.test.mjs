// One of Prüfen's runs, as the checker makes one: standard output where the case's header sends
// it (a pipe, the full device, a file of the run's own), each stream cut at the output bound,
// a trap told on standard error with the trap status. The program is the tests' own
// (fixture_program.mjs: it answers each read in capitals, traps at "!", ends with status 3).
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import * as shim from "@bjorn3/browser_wasi_shim";
import { runCase, stdoutTarget } from "../../src/pruefen/case_run.js";
import { TRAP_STATUS } from "../../src/run/wasi_host.js";
import { fixtureProgram } from "../fixture_program.mjs";

const LIMITS = { devices: ["/dev/full"], plainName: "[A-Za-z0-9_][A-Za-z0-9_.+-]*" };
const fixture = new WebAssembly.Module(fixtureProgram());
const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** A run of `module` on `stdin` with standard output sent to `target`: how it ended and what each stream got. */
function run(module, stdin, { target = null, outputLimit = 1 << 20, name = "fixture" } = {}) {
  const out = { stdout: [], stderr: [] };
  const end = runCase(shim, module, { name, stdin: encoder.encode(stdin), target: stdoutTarget(target, LIMITS), outputLimit }, (stream, bytes) =>
    out[stream].push(decoder.decode(bytes)),
  );
  return { ...end, stdout: out.stdout.join(""), stderr: out.stderr.join("") };
}

const targets = [
  { target: null, want: { to: "pipe" } },
  { target: "/dev/full", want: { to: "device", errno: "ERRNO_NOSPC" } },
  { target: "ausgabe.txt", want: { to: "file" } },
  { target: "Out_1.log", want: { to: "file" } },
];
for (const { target, want } of targets) {
  test(`stdoutTarget: ${JSON.stringify(target)} goes to ${want.to}`, () => {
    assert.deepEqual(stdoutTarget(target, LIMITS), want);
  });
}

const refused = [
  { target: "/dev/null", why: /names no file of the run/ },
  { target: "../ausgabe.txt", why: /names no file of the run/ },
  { target: "a/b", why: /names no file of the run/ },
  { target: "a..b", why: /names no file of the run/ },
  { target: "/dev/tty", limits: { ...LIMITS, devices: ["/dev/full", "/dev/tty"] }, why: /a device the page cannot give/ },
];
for (const { target, limits = LIMITS, why } of refused) {
  test(`stdoutTarget refuses ${target}`, () => {
    assert.throws(() => stdoutTarget(target, limits), why);
  });
}

test("a run to a pipe: its output in capitals, its exit status", () => {
  assert.deepEqual(run(fixture, "ab\ncd\n"), { status: 3, signal: null, cut: null, stdout: "AB\nCD\n", stderr: "" });
});

test("a run to a file of its own: it writes, and standard output stays empty", () => {
  assert.deepEqual(run(fixture, "ab\n", { target: "ausgabe.txt" }), { status: 3, signal: null, cut: null, stdout: "", stderr: "" });
});

test("a run past the output bound is cut there: what came before it kept, no status", () => {
  const ended = run(fixture, "abcdefgh\n", { outputLimit: 5 });
  assert.deepEqual(ended, { status: null, signal: null, cut: "stdout", stdout: "ABCDE", stderr: "" });
});

test("a trap ends the run with the trap status and the error on standard error", () => {
  const ended = run(fixture, "ab\n!\n");
  assert.equal(ended.status, TRAP_STATUS);
  assert.equal(ended.cut, null);
  // The whole input is one read, and the trap comes before its answer.
  assert.equal(ended.stdout, "");
  assert.match(ended.stderr, /^fixture: RuntimeError: unreachable\n$/);
});

const bin = process.env.LERNPROGRAMME_BIN;
const datecalc = bin && join(bin, "datecalc.wasm");
test("a program whose standard output is the full device fails to write, as its golden case says", { skip: !datecalc || !existsSync(datecalc) }, () => {
  const ended = run(new WebAssembly.Module(readFileSync(datecalc)), "24.12.2010\n", { target: "/dev/full", name: "datecalc" });
  assert.deepEqual(ended, { status: 1, signal: null, cut: null, stdout: "", stderr: "datecalc: Die Ausgabe konnte nicht geschrieben werden\n" });
});
