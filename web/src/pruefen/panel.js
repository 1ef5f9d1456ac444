// Prüfen in the page: every case of a program that needs no terminal, run here on the module
// the page would run, then judged by the checker's own Python (checker_worker.js, Pyodide), so
// that the verdicts, the first differing line and the hints are lernprogramme-check's, worded
// as it words them. Each run has a worker of its own at a time (case_pool.js), stopped at the
// checker's time bound; the output bound stops a run inside it. The bounds and the targets a
// case may send standard output to are the checker's, asked of it.
import { WorkerClient } from "../run/requests.js";
import { CasePool } from "./case_pool.js";

const germanCount = (count, one, many) => `${count} ${count === 1 ? one : many}`;

/** Prüfen's panel and its check: owns the checker's worker and the case pool. */
export class PruefenPanel {
  /**
   * `element`: the panel, with #pruefen-status (a live region), #pruefen-summary and
   * #pruefen-report; `button` starts a check. `newWorker(script)` starts "pruefen/checker_worker.js"
   * and "pruefen/case_worker.js"; `shown()` is the program on show (a programs.json entry, or
   * null), `moduleOf(program)` a promise of the module the page would run of it.
   */
  constructor(element, button, newWorker, { shown, moduleOf }) {
    this.element = element;
    this.button = button;
    this.shown = shown;
    this.moduleOf = moduleOf;
    this.status = element.querySelector("#pruefen-status");
    this.summary = element.querySelector("#pruefen-summary");
    this.report = element.querySelector("#pruefen-report");
    // Calls of pruefen.js in its worker, { call, args }; Pyodide starts with the first.
    this.checker = new WorkerClient(() => newWorker("pruefen/checker_worker.js"), { failed: "Prüfen konnte nicht starten" });
    this.limits = null;
    this.pool = new CasePool(() => newWorker("pruefen/case_worker.js"), Math.max(1, Math.min(4, (navigator.hardwareConcurrency || 2) - 1)));
    this.busy = null;
    element.hidden = false;
    button.addEventListener("click", () => this.checkShown().catch(() => {}));
  }

  /** Writes `text` to the panel's status line, a live region, with its `state`. */
  say(text, state) {
    this.status.textContent = text;
    this.status.dataset.state = state;
  }

  /** Calls pruefen.js's `call` in the checker's worker; resolves to its value. */
  ask(call, ...args) {
    return this.checker.request({ call, args });
  }

  /** Checks the program on show on the module the page would run; see check. */
  async checkShown() {
    const program = this.shown();
    if (!program) {
      this.say("Prüfen braucht ein Programm: Wähle oben eines.", "failed");
      throw new Error("no program shown");
    }
    this.button.disabled = true;
    // Said at once: the learner's build may take a moment to hand over.
    this.say("Prüfen startet …", "loading");
    try {
      return await this.check(program, await this.moduleOf(program));
    } finally {
      this.button.disabled = false;
    }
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

  /** One check, the one under way being done with; see check. */
  async checkNow(program, module) {
    this.element.hidden = false;
    this.summary.textContent = "";
    this.report.textContent = "";
    this.element.setAttribute("aria-busy", "true");
    try {
      this.say("Prüfen startet Python und lädt die Fälle …", "loading");
      this.limits ??= await this.ask("limits");
      const cases = await this.ask("cases", program.name);
      const items = cases.filter((item) => !item.terminal);
      let done = 0;
      const ran = () => this.say(`Prüfen: ${done} von ${items.length} Fällen gelaufen …`, "running");
      ran();
      const runs = await this.pool.runAll(module, program, items, this.limits, () => {
        done += 1;
        ran();
      });
      this.say("Prüfen vergleicht die Ausgaben …", "judging");
      const report = await this.ask("judge", program.name, runs, {
        timeout: this.limits.timeout,
        outputLimit: this.limits.outputLimit,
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

  /** Shows `report` of `program`: the verdict, what is not counted or left out, the report's text. */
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
