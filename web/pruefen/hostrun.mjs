// Runs golden cases as the page's runner reports them, for the test and the benchmark of
// Prüfen: each case's command (a program behind the golden cases' wrapper) in a process group
// of its own, on the case's input, bounded in time.
import { spawn } from "node:child_process";
import { closeSync, openSync } from "node:fs";
import { availableParallelism, constants } from "node:os";

export const TIMEOUT = 10; // seconds, the checker's default bound

/** One run of `item` by `command`, as the page's runner reports it. */
function runCase(command, item, timeout) {
  return new Promise((done, fail) => {
    const started = performance.now();
    const target = item.stdoutTarget ? openSync(item.stdoutTarget, "w") : "pipe";
    const child = spawn(command[0], command.slice(1), { stdio: ["pipe", target, "pipe"], detached: true });
    if (typeof target === "number") closeSync(target);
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

/** Runs `items`, as many at a time as there are cores, in their order. */
export async function runAll(command, items, timeout = TIMEOUT) {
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
