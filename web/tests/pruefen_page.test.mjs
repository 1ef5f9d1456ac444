// Prüfen in the page as a learner uses it, in one page since Pyodide takes seconds to start:
// the button on the shown dlistmenu gives the verdicts lernprogramme-check gives the web
// build's own program, a build with a learner's mistake fails the backward listing with its
// first differing line and hint, as the command line says it, and a reload takes the page and
// Pyodide from the service worker's cache: under 1 MB from the network.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { closeClean, openProgram, settled, waitFor, withBrowser } from "./harness.mjs";
import { GOLDEN_HOST } from "./reference.mjs";

const bin = process.env.LERNPROGRAMME_BIN;
const env = withBrowser();

/** The learner's mistakes learner.compile built with the page's compiler under node (its fixture). */
const mistakes = process.env.LERNPROGRAMME_LEARNER_BUILDS;
const mistake = (name) => join(mistakes, "mistakes", `${name}.wasm`);

/** lernprogramme-check's JSON report on `wasm` (a picture program with `pictureArgs`) for `cases`. */
function nativeReport(wasm, cases, pictureArgs = []) {
  const words = [...GOLDEN_HOST, ...pictureArgs].map((word) => `--wrapper=${word}`);
  const names = cases.flatMap((name) => ["--case", name]);
  const run = spawnSync(join(bin, "lernprogramme-check"), ["--format", "json", ...words, ...names, "dlistmenu", wasm], { encoding: "utf8" });
  assert.ok(run.stdout, run.stderr);
  return JSON.parse(run.stdout).executables[0];
}

/**
 * What both checkers must agree on for each check: its name, verdict, count and failures; of a
 * crash's standard error only where it differs, since each host words the trap its own way.
 */
const verdicts = (report) =>
  report.checks.map(({ name, passed, counted, failures }) => ({
    name,
    passed,
    counted,
    failures: failures.map(({ actual, message, ...failure }) =>
      failure.what === "standard error" && /RuntimeError/.test(actual) ? failure : { actual, message, ...failure },
    ),
  }));

/** Clicks Prüfen and waits for its verdict; the status line's text and state, the report's text. */
async function clickCheck(page) {
  // Every state the status line goes through, however fast: a warm check is over in a moment.
  await page.evaluate(() => {
    const status = document.querySelector("#pruefen-status");
    window.checkStates = [];
    new MutationObserver(() => window.checkStates.push(status.dataset.state)).observe(status, { attributes: true, attributeFilter: ["data-state"] });
  });
  await page.click("#pruefen");
  // A cold check starts Pyodide: seconds, more on loaded cores.
  await waitFor(page, "Prüfen's verdict", () => ["passed", "failed"].includes(document.querySelector("#pruefen-status").dataset.state), { timeout: 90000, polling: "mutation" });
  // The click says at once that Prüfen starts: a verdict from before is gone.
  assert.equal(await page.evaluate(() => window.checkStates[0]), "loading");
  return page.evaluate(() => ({
    status: document.querySelector("#pruefen-status").textContent,
    state: document.querySelector("#pruefen-status").dataset.state,
    summary: document.querySelector("#pruefen-summary").textContent,
    report: document.querySelector("#pruefen-report").textContent,
    focusable: document.querySelector("#pruefen-report").tabIndex === 0,
  }));
}

test("Prüfen: the original passes what the checker passes, a mistake fails with its line, a second visit is cached", async () => {
  // List.cpp without head->prev = elem;, and one whose remove writes without end where it
  // finds no record.
  const [wrongFile, floodingFile] = [mistake("no_prev"), mistake("flooding")];
  assert.ok(existsSync(wrongFile) && existsSync(floodingFile), `no learner's builds in ${mistakes}: learner.compile makes them`);
  const opened = await openProgram(env, "dlistmenu");
  const { page } = opened;
  // Taken into the cache from here on: the service worker controls the page.
  await waitFor(page, "the service worker controlling the page", () => navigator.serviceWorker.controller !== null);

  const shown = await clickCheck(page);
  const report = await page.evaluate(() => window.lernprogramme.check());
  const names = report.json.executables[0].checks.map((check) => check.name);
  assert.deepEqual(report.leftOut.map((item) => item.name), ["terminal"]);
  const native = nativeReport(join(bin, "dlistmenu.wasm"), names);
  assert.equal(native.total, report.total);
  assert.equal(report.passed, report.total);
  assert.deepEqual(verdicts(report.json.executables[0]), verdicts(native));
  assert.equal(shown.state, "passed");
  assert.match(shown.status, new RegExp(`^dlistmenu: ${report.total} von ${report.total} gezählten Fällen bestanden`));
  assert.match(shown.summary, /Hier nicht geprüft: terminal\. Ein Terminal-Fall braucht ein echtes Terminal/);
  assert.equal(shown.report, report.text);
  assert.ok(shown.focusable, "the report scrolls by keyboard");

  // The learner's build, run in place of ours as "Übersetzen und starten" runs one.
  const handOver = async (file) => {
    await page.evaluate((base64) => window.lernprogramme.useBuild(Uint8Array.from(atob(base64), (char) => char.charCodeAt(0))), readFileSync(file).toString("base64"));
    await settled(page);
  };
  await handOver(wrongFile);
  const failed = await clickCheck(page);
  const wrongReport = await page.evaluate(() => window.lernprogramme.check());
  const wrongNative = nativeReport(wrongFile, names, ["--fd3", "/dev/null", "--arg", "0"]);
  assert.deepEqual(verdicts(wrongReport.json.executables[0]), verdicts(wrongNative));
  assert.ok(wrongReport.passed < wrongReport.total);
  assert.equal(failed.state, "failed");
  assert.equal(failed.report, wrongReport.text);
  // The backward listing stops at the record whose prev enqueuehead left null: the line
  // where it differs first; a remove through that null stops the run, with the hint.
  assert.match(failed.report, /^FAIL fill_answers: .*\n +standard output differs at line \d+ .*\n +expected: "Volker Falkenberg, MatNr\. 23456 .*\n +actual: +"\\n"/m);
  assert.match(failed.report, /^FAIL remove_middle: .*\n +exit status 1, expected 0\n +hint: /m);
  assert.match(failed.status, /^dlistmenu: \d+ von \d+ gezählten Fällen bestanden\.$/);

  // Output without end is cut at the checker's bound, as the checker cuts it.
  await handOver(floodingFile);
  const flooded = await page.evaluate(() => window.lernprogramme.check());
  assert.deepEqual(verdicts(flooded.json.executables[0]), verdicts(nativeReport(floodingFile, names, ["--fd3", "/dev/null", "--arg", "0"])));
  assert.match(flooded.text, /^FAIL remove_not_found: .*\n +wrote more than 1024 KiB to standard output; cut there$/m);
  assert.match(flooded.text, /^hint for .*remove_not_found.*: output without end/m);

  // On a phone's width the report's long lines scroll inside it, not the page (its width
  // only: a mobile viewport would load the page anew).
  await page.setViewport({ width: 390, height: 844 });
  const phone = await page.evaluate(() => {
    const report = document.querySelector("#pruefen-report");
    const button = document.querySelector("#pruefen").getBoundingClientRect();
    return { page: document.documentElement.scrollWidth, scrolls: report.scrollWidth > report.clientWidth, button: button.right <= innerWidth };
  });
  assert.deepEqual(phone, { page: 390, scrolls: true, button: true });

  // Everything the first visit fetched is in the cache before the second.
  await waitFor(
    page,
    "everything the first visit fetched in the cache",
    async () => {
      // Pyodide is fetched by Prüfen's worker, whose requests the page's timings do not list.
      const pyodide = ["pyodide.asm.wasm", "python_stdlib.zip"].map((name) => new URL(`vendor/pyodide/${name}`, location.href).href);
      const own = performance.getEntriesByType("resource").map((entry) => entry.name).filter((url) => url.startsWith(location.origin));
      const hits = await Promise.all([...pyodide, ...own].map((url) => caches.match(url)));
      return hits.every(Boolean);
    },
    { timeout: 60000, polling: 200 },
  );
  const before = env.served();
  await page.reload();
  // The reload starts the first program anew; on two loaded cores (Pyodide judging in the
  // next test beside it) that took more than a minute once.
  await settled(page, 120000);
  const again = await clickCheck(page);
  const downloaded = env.served() - before;
  assert.equal(again.report, shown.report);
  assert.ok(downloaded < 1024 * 1024, `a second visit downloaded ${downloaded} bytes`);
  await closeClean(env, opened);
});
