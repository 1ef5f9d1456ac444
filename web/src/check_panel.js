// Prüfen in the page: every case of a program that needs no terminal, run here on the module
// the page would run, then judged by the checker's own Python (pruefen/worker.js, Pyodide), so
// that the verdicts, the first differing line and the hints are lernprogramme-check's, worded
// as it words them. Each run has a worker of its own at a time (check_runner.js), stopped at
// the checker's time bound; the output bound stops a run inside it.

// The checker's own bounds (check/runners.py), handed to the judge with the runs.
const TIMEOUT = 10; // seconds
const OUTPUT_LIMIT = 1024 * 1024; // bytes per stream

// Resolved when first needed: the one-file page's bundle has a blob: address, against which
// no relative URL resolves, and it has no Prüfen.
const beside = (path) => new URL(path, import.meta.url);

/** Calls of pruefen/worker.js by { id, call, args }; Pyodide starts with the first. */
class Checker {
  constructor() {
    this.worker = new Worker(beside("../pruefen/worker.js"), { type: "module" });
    this.waiting = new Map();
    this.next = 0;
    // A worker that failed to load (its script did not come) is replaced with the next check.
    this.broken = false;
    this.worker.onmessage = ({ data }) => {
      const call = this.waiting.get(data.id);
      this.waiting.delete(data.id);
      if (data.error) call?.fail(new Error(data.error));
      else call?.done(data.value);
    };
    this.worker.onerror = (event) => {
      this.broken = true;
      for (const call of this.waiting.values()) call.fail(new Error(event.message || "Prüfen konnte nicht starten"));
      this.waiting.clear();
    };
  }

  call(call, ...args) {
    const id = this.next++;
    return new Promise((done, fail) => {
      this.waiting.set(id, { done, fail });
      this.worker.postMessage({ id, call, args });
    });
  }
}

function joined(chunks) {
  const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  return bytes;
}

/** Workers that run one case each at a time; one stopped at the time bound is replaced. */
class RunnerPool {
  constructor(size) {
    this.idle = [];
    this.size = size;
  }

  worker() {
    return this.idle.pop() ?? new Worker(beside("check_runner.js"), { type: "module" });
  }

  /** One run of `item` by `module`, as pruefen.js takes it. */
  run(module, program, item) {
    const worker = this.worker();
    const out = { stdout: [], stderr: [] };
    const started = performance.now();
    return new Promise((done) => {
      const finish = (end, keep) => {
        clearTimeout(timer);
        worker.onmessage = worker.onerror = null;
        if (keep) this.idle.push(worker);
        else worker.terminate();
        done({ case: item.name, stdout: joined(out.stdout), stderr: joined(out.stderr), timedOut: false, ...end });
      };
      const timer = setTimeout(() => {
        const seconds = (performance.now() - started) / 1000;
        finish({ status: null, signal: null, cut: null, timedOut: true, seconds }, false);
      }, TIMEOUT * 1000);
      worker.onmessage = ({ data }) => {
        if (data.type === "output") out[data.stream].push(data.bytes);
        else finish({ status: data.status, signal: data.signal, cut: data.cut, seconds: data.seconds }, true);
      };
      worker.onerror = (event) => {
        event.preventDefault();
        out.stderr.push(new TextEncoder().encode(`${program.name}: ${event.message}\n`));
        finish({ status: 1, signal: null, cut: null, seconds: (performance.now() - started) / 1000 }, false);
      };
      worker.postMessage({
        module,
        name: program.name,
        pictures: program.pictures,
        stdin: item.stdin,
        stdoutTarget: item.stdoutTarget,
        outputLimit: OUTPUT_LIMIT,
      });
    });
  }

  /** Runs `items` in their order, `size` at a time; `onRun` hears of each run done. */
  async runAll(module, program, items, onRun) {
    const runs = new Array(items.length);
    let next = 0;
    const lane = async () => {
      while (next < items.length) {
        const index = next++;
        runs[index] = await this.run(module, program, items[index]);
        onRun(runs[index]);
      }
    };
    await Promise.all(Array.from({ length: Math.min(this.size, items.length) }, lane));
    return runs;
  }
}

const germanCount = (count, one, many) => `${count} ${count === 1 ? one : many}`;

export class CheckPanel {
  /** `element`: the panel, with #check-status (a live region), #check-summary and #check-report. */
  constructor(element) {
    this.element = element;
    this.status = element.querySelector("#check-status");
    this.summary = element.querySelector("#check-summary");
    this.report = element.querySelector("#check-report");
    this.checker = null;
    this.pool = new RunnerPool(Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1)));
    this.busy = null;
  }

  say(text, state) {
    this.status.textContent = text;
    this.status.dataset.state = state;
  }

  /**
   * Runs and judges every case of `program` (a programs.json entry) that needs no terminal,
   * on `module` (a WebAssembly.Module). Resolves to the checker's report: { text, json,
   * leftOut, passed, total, points, maxPoints }. One check at a time: a second call while one
   * runs waits for it.
   */
  async check(program, module) {
    const before = this.busy;
    const run = (async () => {
      await before?.catch(() => {});
      return this.checkNow(program, module);
    })();
    this.busy = run;
    return run;
  }

  async checkNow(program, module) {
    this.element.hidden = false;
    this.summary.textContent = "";
    this.report.textContent = "";
    this.element.setAttribute("aria-busy", "true");
    try {
      this.say("Prüfen startet Python und lädt die Fälle …", "loading");
      if (this.checker?.broken) {
        this.checker.worker.terminate();
        this.checker = null;
      }
      this.checker ??= new Checker();
      const cases = await this.checker.call("cases", program.name);
      const items = cases.filter((item) => !item.terminal);
      let done = 0;
      const ran = () => this.say(`Prüfen: ${done} von ${items.length} Fällen gelaufen …`, "running");
      ran();
      const runs = await this.pool.runAll(module, program, items, () => {
        done += 1;
        ran();
      });
      this.say("Prüfen vergleicht die Ausgaben …", "judging");
      const report = await this.checker.call("judge", program.name, runs, {
        timeout: TIMEOUT,
        outputLimit: OUTPUT_LIMIT,
        executable: program.name,
      });
      this.show(program, report);
      return report;
    } catch (error) {
      this.say(`Prüfen ging nicht: ${error.message}`, "failed");
      throw error;
    } finally {
      this.element.removeAttribute("aria-busy");
    }
  }

  show(program, report) {
    const passed = report.passed === report.total;
    this.say(
      `${program.name}: ${report.passed} von ${germanCount(report.total, "gezählten Fall", "gezählten Fällen")} bestanden.`,
      passed ? "passed" : "failed",
    );
    const notes = [];
    const open = report.json.executables?.[0]?.checks?.filter((check) => check.counted === false).length ?? 0;
    if (open > 0) notes.push(`${germanCount(open, "Fall zählt", "Fälle zählen")} nicht mit; der Bericht unten sagt, warum („not counted“).`);
    if (report.leftOut.length > 0) {
      const names = report.leftOut.map((item) => item.name).join(", ");
      notes.push(`Hier nicht geprüft: ${names}. Ein Terminal-Fall braucht ein echtes Terminal; lernprogramme-check prüft ihn auf der Kommandozeile.`);
    }
    this.summary.replaceChildren(
      ...notes.map((note) => {
        const line = document.createElement("p");
        line.textContent = note;
        return line;
      }),
    );
    this.report.textContent = report.text;
  }
}
