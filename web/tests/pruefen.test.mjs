// Prüfen in headless Chromium, in its Worker as the page uses it: Pyodide and the checker come
// from the site's own files, nothing from elsewhere, nothing the page's policy refuses, and the
// report on datecalc's runs (made by the golden cases' host) is lernprogramme-check's.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { test } from "node:test";
import { closeClean, watch, withBrowser } from "./harness.mjs";
import { GOLDEN_HOST } from "./reference.mjs";
import { runAll } from "./wrapper_runs.mjs";

const bin = process.env.LERNPROGRAMME_BIN;
const env = withBrowser();

/** Calls `call` of pruefen.js in its worker in the page; byte arrays travel as arrays of numbers. */
function inWorker(page, call, args) {
  return page.evaluate(
    async (call, args) => {
      window.pruefenWorker ??= new Worker("src/pruefen/checker_worker.js", { type: "module" });
      const bytes = (value) => (Array.isArray(value) ? new Uint8Array(value) : value);
      const given = args.map((arg) =>
        Array.isArray(arg) ? arg.map((run) => ({ ...run, stdout: bytes(run.stdout), stderr: bytes(run.stderr) })) : arg,
      );
      const id = Math.random();
      const answer = await new Promise((done) => {
        const listen = ({ data }) => {
          if (data.id !== id) return;
          window.pruefenWorker.removeEventListener("message", listen);
          done(data);
        };
        window.pruefenWorker.addEventListener("message", listen);
        window.pruefenWorker.postMessage({ id, call, args: given });
      });
      if (answer.error) throw new Error(answer.error);
      const plain = (item) => (item?.stdin instanceof Uint8Array ? { ...item, stdin: Array.from(item.stdin) } : item);
      return Array.isArray(answer.value) ? answer.value.map(plain) : answer.value;
    },
    call,
    args,
  );
}

test("the page's Worker judges datecalc's runs as lernprogramme-check does, from the site alone", async () => {
  const page = await env.browser.newPage();
  const watched = await watch(page);
  await page.goto(`${env.url}index.html`);
  const { timeout } = await inWorker(page, "limits", []);
  const cases = (await inWorker(page, "cases", ["datecalc"])).map((item) => ({ ...item, stdin: item.stdin && Buffer.from(item.stdin) }));
  const executable = join(bin, "datecalc.wasm");
  const runs = await runAll([...GOLDEN_HOST, executable], cases, timeout);
  const shipped = runs.map((run) => ({ ...run, stdout: Array.from(run.stdout), stderr: Array.from(run.stderr) }));
  const report = await inWorker(page, "judge", ["datecalc", shipped, { executable }]);

  const names = cases.flatMap((item) => ["--case", item.name]);
  const words = GOLDEN_HOST.map((word) => `--wrapper=${word}`);
  const native = spawnSync(join(bin, "lernprogramme-check"), ["--format", "json", "--timeout", String(timeout), ...words, ...names, "datecalc", executable], {
    encoding: "utf8",
  });
  // The same report, but for how the runs were isolated: the browser's, the checker's own.
  // The seconds of each run differ too: the checker ran the cases once more.
  const untimed = ({ seconds, ...check }) => check;
  const { sandbox: browserSandbox, ...judged } = report.json;
  const { sandbox: checkerSandbox, ...expected } = JSON.parse(native.stdout);
  for (const json of [judged, expected]) for (const e of json.executables) e.checks = e.checks.map(untimed);
  assert.deepEqual(judged, expected);
  assert.match(browserSandbox.description, /WebAssembly runtime/);
  assert.equal(typeof checkerSandbox.description, "string");
  assert.equal(report.passed, report.total);
  await assert.rejects(inWorker(page, "open", []), /no call "open"/);
  await closeClean(env, { page, ...watched });
});
