// Prüfen's runs: workers that run one case each at a time (case_worker.js), a few side by side;
// one stopped at the checker's time bound is replaced.
import { concatBytes } from "../run/bytes.js";
import { TRAP_STATUS } from "../run/wasi_host.js";
import { stdoutTarget } from "./case_run.js";

/** A few case workers at a time, each running one case after another. */
export class CasePool {
  /** `newWorker()` starts a case worker; `size` of them run at a time. Owns the idle ones. */
  constructor(newWorker, size) {
    this.newWorker = newWorker;
    this.idle = [];
    this.size = size;
  }

  /** An idle worker, or a new one. */
  worker() {
    return this.idle.pop() ?? this.newWorker();
  }

  /**
   * One run of case `item` (a pruefen.js case) by `module` of `program`, bounded by `limits`
   * (pruefen.js's limits), as pruefen.js's judge takes it. A worker that fails ends the run
   * as a trap does.
   */
  async run(module, program, item, limits) {
    const started = performance.now();
    const seconds = () => (performance.now() - started) / 1000;
    const out = { stdout: [], stderr: [] };
    // A target the checker allows but the page cannot give fails the check, not the run.
    const target = stdoutTarget(item.stdoutTarget, limits);
    const worker = this.worker();
    return new Promise((done) => {
      const finish = (end, keep) => {
        clearTimeout(timer);
        worker.onmessage = worker.onerror = null;
        if (keep) this.idle.push(worker);
        else worker.terminate();
        done(this.result(item, out, end));
      };
      const timer = setTimeout(() => finish({ status: null, signal: null, cut: null, timedOut: true, seconds: seconds() }, false), limits.timeout * 1000);
      worker.onmessage = ({ data }) => {
        if (data.type === "output") out[data.stream].push(data.bytes);
        else finish({ status: data.status, signal: data.signal, cut: data.cut, seconds: data.seconds }, true);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        out.stderr.push(new TextEncoder().encode(`${program.name}: ${event.message}\n`));
        finish({ status: TRAP_STATUS, signal: null, cut: null, seconds: seconds() }, false);
      };
      worker.postMessage({ module, name: program.name, stdin: item.stdin, target, outputLimit: limits.outputLimit });
    });
  }

  /** The run of `item` as pruefen.js takes it: its output joined, how it ended. */
  result(item, out, end) {
    return { case: item.name, stdout: concatBytes(out.stdout), stderr: concatBytes(out.stderr), timedOut: false, ...end };
  }

  /** Runs `items` in their order, `size` at a time; `onRun` hears of each run done. */
  async runAll(module, program, items, limits, onRun) {
    const runs = new Array(items.length);
    let next = 0;
    const lane = async () => {
      while (next < items.length) {
        const index = next++;
        runs[index] = await this.run(module, program, items[index], limits);
        onRun(runs[index]);
      }
    };
    await Promise.all(Array.from({ length: Math.min(this.size, items.length) }, lane));
    return runs;
  }
}
