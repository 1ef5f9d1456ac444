// A learner's own builds of a container program: compiled in the page from the files they
// edited (build.js, whose worker loads the compiler with the first build, never before), the
// latest kept per program while it is the one that runs, and run with bounds our programs never
// need. And the editor's controls: "Übersetzen und starten", "Original", "Zurücksetzen" and
// "Herunterladen".
import { download } from "./editor.js";

/** A learner's run that takes longer or writes more in one step is stopped: theirs may loop for ever. */
const TIME_LIMIT_MS = 5000;
const OUTPUT_LIMIT = 256000;

/** The learner's builds of the container programs and the editor's controls; owns the Builder and its worker. */
export class Learner {
  /**
   * `newWorker()` starts the build worker; `sources` is the SourcePanel; `controls` the
   * editor's elements { panel, build, original, reset, download, progress }; `start(name)`
   * starts program `name` afresh as the learner chose it; `showFailure(diagnostics)` puts the
   * compiler's messages in the terminal in place of a session. `enabled`: the site carries a
   * compiler.
   */
  constructor({ newWorker, sources, controls, start, showFailure, enabled }) {
    Object.assign(this, { newWorker, sources, controls, start, showFailure, enabled });
    // Per program: { module, wasm, edits, active (it is the one that runs) }.
    this.builds = new Map();
    this.builder = null;
    controls.build.addEventListener("click", () => this.build());
    controls.original.addEventListener("click", () => this.backToOurs());
    controls.reset.addEventListener("click", () => this.reset());
    controls.download.addEventListener("click", () => {
      const file = sources.files[sources.current];
      if (file) download(file.path, file.text ?? "");
    });
  }

  /** The build of `name` that runs in place of ours, or null. */
  active(name) {
    const own = this.builds.get(name);
    return own?.active ? own : null;
  }

  /**
   * What a session of the learner's build of `name` is given (see ProgramSession's `own`):
   * its bounds and how a fault is told; null when ours runs.
   */
  sessionOptions(name) {
    const own = this.active(name);
    if (!own) return null;
    return { timeLimitMs: TIME_LIMIT_MS, outputLimit: OUTPUT_LIMIT, explain: async (fault) => (await this.loadBuilder()).explain(fault, own.wasm) };
  }

  /** The Builder, whose module (and, with its first request, the compiler) loads on first use. */
  async loadBuilder() {
    this.builder ??= import("./build.js").then(({ Builder }) => new Builder(this.newWorker, (text) => this.say(text)));
    return this.builder;
  }

  /** A promise of the module of the learner's build of `name` while it runs in place of ours; else null. */
  moduleOf(name) {
    return this.active(name)?.module ?? null;
  }

  /** Makes `wasm` (a build of `name` from `edits`) the one that runs. */
  adopt(name, wasm, edits) {
    this.builds.set(name, { module: WebAssembly.compile(wasm), wasm, edits, active: true });
  }

  /** Shows the controls for `program`, which has files to edit; the one-file page has no compiler. */
  showControls(program) {
    this.controls.panel.hidden = !program?.editable?.length || !this.enabled;
    this.controls.original.disabled = !program || !this.active(program.name);
  }

  /** Writes `text` to the build's progress line. */
  say(text) {
    this.controls.progress.textContent = text;
  }

  /** Compiles the learner's files of the program on show and starts the build; {ok, diagnostics}. */
  async build() {
    const program = this.sources.program;
    if (!program?.editable?.length) return { ok: false, diagnostics: "" };
    this.controls.build.disabled = true;
    try {
      const builder = await this.loadBuilder();
      const edits = this.sources.edits();
      let result;
      try {
        result = await builder.build(program.name, edits);
      } catch (error) {
        this.say(`Das Übersetzen ging nicht: ${error.message}`);
        return { ok: false, diagnostics: "" };
      }
      this.sources.lint(result.records);
      // What the benchmark reads: compile.js's own times of the build.
      const answer = { ok: result.ok, diagnostics: result.diagnostics, milliseconds: result.milliseconds, compileMs: result.compileMs, linkMs: result.linkMs };
      const count = (severity) => result.records.filter((record) => record.severity === severity).length;
      if (!result.ok) {
        this.builds.delete(program.name);
        await this.showFailure(result.diagnostics);
        this.say(`Übersetzen fehlgeschlagen (${count("error")} Fehler): die Meldungen stehen im Terminal, die Stellen sind im Editor markiert.`);
        this.showControls(program);
        return answer;
      }
      this.adopt(program.name, result.wasm, edits);
      const seconds = (result.milliseconds / 1000).toLocaleString("de-DE", { maximumFractionDigits: 1 });
      const warnings = count("warning");
      const marked = warnings ? ` mit ${warnings} Warnung${warnings === 1 ? "" : "en"} (im Editor markiert)` : "";
      this.say(`Dein eigenes Programm, übersetzt in ${seconds} s${marked}, läuft im Terminal. „Original“ startet wieder unseres.`);
      await this.start(program.name);
      return answer;
    } finally {
      this.controls.build.disabled = false;
    }
  }

  /** "Original": ours runs again, the learner's files stay. */
  backToOurs() {
    const program = this.sources.program;
    const own = this.builds.get(program?.name);
    if (own) own.active = false;
    this.say("Unser Programm läuft wieder; deine Dateien bleiben, wie sie sind.");
    this.start(program.name);
  }

  /** "Zurücksetzen": the original files, and ours runs. */
  reset() {
    const program = this.sources.program;
    if (!program) return;
    this.sources.reset();
    this.builds.delete(program.name);
    this.say("Die Dateien sind wieder die ursprünglichen; unser Programm läuft.");
    this.start(program.name);
  }
}
