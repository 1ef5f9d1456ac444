// Runs golden cases as the page's case pool reports them, for the tests and the benchmark of
// Prüfen: each case's command (a program behind the golden cases' wrapper) in a process group
// of its own, on the case's input, bounded in time by the checker's bound (pruefen.js's limits).
import { spawn } from "node:child_process";
import { closeSync, mkdtempSync, openSync, rmSync } from "node:fs";
import { availableParallelism, constants, tmpdir } from "node:os";
import { join } from "node:path";

/** The file a case's stdout header names: a device as it is, a plain name in a folder of the run's own. */
function openTarget(target) {
  if (target.startsWith("/")) return { fd: openSync(target, "w"), done: () => {} };
  const folder = mkdtempSync(join(tmpdir(), "lernprogramme-run-"));
  return { fd: openSync(join(folder, target), "wx"), done: () => rmSync(folder, { recursive: true, force: true }) };
}

/** One run of `item` by `command`, as the page's case pool reports it. */
function runCase(command, item, timeout) {
  return new Promise((done, fail) => {
    const started = performance.now();
    const target = item.stdoutTarget ? openTarget(item.stdoutTarget) : null;
    const child = spawn(command[0], command.slice(1), { stdio: ["pipe", target?.fd ?? "pipe", "pipe"], detached: true });
    if (target) closeSync(target.fd);
    const out = { stdout: [], stderr: [] };
    child.stdout?.on("data", (chunk) => out.stdout.push(chunk));
    child.stderr.on("data", (chunk) => out.stderr.push(chunk));
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      process.kill(-child.pid, "SIGKILL");
    }, timeout * 1000);
    child.on("error", fail);
    child.on("close", (status, signal) => {
      clearTimeout(timer);
      target?.done();
      done({
        case: item.name,
        stdout: new Uint8Array(Buffer.concat(out.stdout)),
        stderr: new Uint8Array(Buffer.concat(out.stderr)),
        status: timedOut ? null : status,
        signal: timedOut || !signal ? null : constants.signals[signal],
        timedOut,
        cut: null,
        seconds: (performance.now() - started) / 1000,
      });
    });
    child.stdin.on("error", () => {}); // a program that ends before it read all its input
    child.stdin.end(item.stdin);
  });
}

/** Runs `items`, as many at a time as there are cores, in their order, each for at most `timeout` seconds. */
export async function runAll(command, items, timeout) {
  const runs = new Array(items.length);
  let next = 0;
  const worker = async () => {
    while (next < items.length) {
      const index = next++;
      runs[index] = await runCase(command, items[index], timeout);
    }
  };
  await Promise.all(Array.from({ length: Math.min(availableParallelism(), items.length) }, worker));
  return runs;
}
