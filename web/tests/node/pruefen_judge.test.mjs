// Prüfen judges as lernprogramme-check does: every golden case of dlistmenu and datecalc run
// through the web build's host (the golden cases' wrapper), judged by pruefen.js, gives the
// checker's own JSON and text report on the same .wasm; and so do a learner's mistakes.
//
//   node pruefen_judge.test.mjs <site>/src/pruefen/pruefen.js <build>/bin <python>
//        <lernprogramme-check> <wrapper word>...
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { runAll } from "../wrapper_runs.mjs";

const [pruefenJs, bin, python, checker, ...wrapper] = process.argv.slice(2);
const mutant = fileURLToPath(new URL("../mutant.mjs", import.meta.url));

const { loadChecker } = await import(pathToFileURL(pruefenJs).href);
const pruefen = await loadChecker();
// The checker's own bound, which both ways run with.
const { timeout: TIMEOUT } = await pruefen.limits();

/** lernprogramme-check's report on `executable` behind `words` ("json" or "text"). */
function nativeReport(program, executable, words, names, { format, strict = false, timeout = TIMEOUT }) {
  const args = [checker, "--format", format, "--timeout", String(timeout), ...words.map((word) => `--wrapper=${word}`)];
  if (strict) args.push("--strict");
  for (const name of names) args.push("--case", name);
  const run = spawnSync(python, [...args, program, executable], { encoding: "utf8", env: { ...process.env, NO_COLOR: "1" } });
  assert.ok(run.status === 0 || run.status === 1, `lernprogramme-check: ${run.status} ${run.stderr}`);
  return format === "json" ? JSON.parse(run.stdout) : run.stdout;
}

/** The page's text report without its lines on the sessions it left out. */
const withoutLeftOut = (text) =>
  text
    .split("\n")
    .filter((line) => !line.startsWith("not run: "))
    .join("\n");

/**
 * A report without the line or field on how its runs were isolated (the page's runs are the
 * browser's, the checker's its own sandbox's) and without the seconds each run took (the
 * checker runs the cases once more); everything else must be the same.
 */
const ISOLATION = /^(sandbox: |ran without isolation )/;
const unboxedText = (text) =>
  text
    .split("\n")
    .filter((line) => !ISOLATION.test(line))
    .join("\n");
const unboxedJson = ({ sandbox, ...rest }) => {
  assert.equal(typeof sandbox?.description, "string");
  const untimed = ({ seconds, ...check }) => {
    assert.equal(typeof seconds, "number");
    return check;
  };
  return { ...rest, executables: rest.executables.map((e) => ({ ...e, checks: e.checks.map(untimed) })) };
};

/** Runs `cases` of `program` once by `words` before its .wasm, judges the runs both ways,
 * strictly or not as `modes` says, and checks that the reports agree; returns pruefen.js's. */
async function bothWays(program, words, cases, { modes = [false], timeout = TIMEOUT } = {}) {
  const executable = join(bin, `${program}.wasm`);
  const runs = await runAll([...words, executable], cases, timeout);
  const names = cases.map((item) => item.name);
  const reports = [];
  for (const strict of modes) {
    const report = await pruefen.judge(program, runs, { strict, timeout, executable });
    const options = { strict, timeout };
    assert.deepEqual(unboxedJson(report.json), unboxedJson(nativeReport(program, executable, words, names, { ...options, format: "json" })));
    assert.equal(unboxedText(withoutLeftOut(report.text)), unboxedText(nativeReport(program, executable, words, names, { ...options, format: "text" })));
    assert.match(report.text, /^sandbox: the browser's WebAssembly runtime/m);
    reports.push(report);
  }
  return reports;
}

const runnable = async (program) => (await pruefen.cases(program)).filter((item) => !item.terminal);

for (const program of ["dlistmenu", "datecalc"]) {
  test(`${program}: every case judged as lernprogramme-check judges it, strict or not`, async () => {
    const cases = await runnable(program);
    const [report, strict] = await bothWays(program, wrapper, cases, { modes: [false, true] });
    assert.equal(report.passed, report.total);
    assert.ok(report.total > 0 && report.total < cases.length, "some cases are not counted");
    assert.equal(strict.passed, cases.length);
  });
}

test("the bounds are the command line's, and the targets a case sends standard output to are the checker's", async () => {
  const limits = await pruefen.limits();
  const help = spawnSync(python, [checker, "--help"], { encoding: "utf8", env: { ...process.env, COLUMNS: "200" } }).stdout;
  assert.equal(limits.timeout, Number(/--timeout SECONDS +seconds per run \(default ([\d.]+)\)/.exec(help)?.[1]), help);
  assert.ok(Number.isInteger(limits.outputLimit) && limits.outputLimit > 0);
  const cases = await pruefen.cases("dlistmenu");
  const targets = cases.map((item) => item.stdoutTarget).filter((target) => target !== null);
  assert.ok(targets.length > 0 && targets.every((target) => limits.devices.includes(target)), JSON.stringify(targets));
  const plain = new RegExp(`^(?:${limits.plainName})$`);
  assert.deepEqual(["out.txt", "Ausgabe_1", "../x", "a/b", ""].map((name) => plain.test(name)), [true, true, false, false, false]);
});

test("the case list is the checker's, and a terminal session is left out and said so", async () => {
  const listed = spawnSync(python, [checker, "--list", "dlistmenu"], { encoding: "utf8" });
  const names = listed.stdout.trim().split("\n").map((line) => line.split(": ")[0]);
  const cases = await pruefen.cases("dlistmenu");
  assert.deepEqual(cases.map((item) => item.name), names);
  const terminal = cases.filter((item) => item.terminal).map((item) => item.name);
  assert.deepEqual(terminal, ["terminal"]);
  const fullDisk = cases.find((item) => item.name === "full_disk");
  assert.equal(fullDisk.stdoutTarget, "/dev/full");
  for (const item of cases) assert.equal(item.counted, item.demand !== "open", item.name);
  assert.ok(cases.some((item) => !item.counted));

  const report = await pruefen.judge("dlistmenu", []);
  assert.deepEqual(report.leftOut.map((item) => item.name), ["terminal"]);
  assert.match(report.text, /^not run: terminal: .*a terminal session/m);
  await assert.rejects(pruefen.cases("../check"), /no cases for/);
  await assert.rejects(pruefen.judge("dlistmenu", [{ case: "terminal" }]), /terminal session/);
  await assert.rejects(pruefen.judge("dlistmenu", [{ case: "no_such_case" }]), /no case of dlistmenu/);
});

// A learner's mistakes, made by mutant.mjs on the real program's runs: both reports agree, and
// they name the fault.
const mistakes = [
  { mistake: "byte", program: "dlistmenu", cases: ["remove_middle", "both_ends_and_dequeue"], says: /standard output differs at line \d+/ },
  { mistake: "crlf", program: "dlistmenu", cases: ["remove_middle"], says: /carriage return/ },
  { mistake: "stderr", program: "dlistmenu", cases: ["remove_middle"], says: /on standard error instead/ },
  { mistake: "latin1", program: "dlistmenu", cases: ["remove_middle"], says: /Latin-1/ },
  { mistake: "crash", program: "dlistmenu", cases: ["dequeue_tail"], says: /killed by SIGSEGV/ },
  { mistake: "hang", program: "datecalc", cases: ["christmas_2010"], says: /still running after 1 s/, timeout: 1 },
  { mistake: "status", program: "datecalc", cases: ["error_text", "christmas_2010"], says: /a refusal must end with a status other than 0/ },
];
for (const { mistake, program, cases: names, says, timeout } of mistakes) {
  test(`a learner's mistake (${mistake}) is judged alike, with its hint`, async () => {
    const cases = (await runnable(program)).filter((item) => names.includes(item.name));
    assert.equal(cases.length, names.length);
    const [report] = await bothWays(program, [process.execPath, "--no-warnings", mutant, mistake, ...wrapper], cases, { timeout });
    assert.ok(report.passed < report.total || report.total === 0, report.text);
    assert.match(report.text, says);
  });
}
