// The program on show: the one the address names, started in the terminal (run/sessions.js)
// with its pictures, the chooser marking it and its files beside it; ours, or the learner's
// build while that runs in its place. The terminal takes the focus when the learner chose the
// program, not on every start.
import { ProgramChooser } from "./chooser.js";
import { ProgramModules } from "./run/modules.js";
import { parseFragment } from "./run/replay.js";

const DEFAULT_PROGRAM = "dlistmenu";

/** The program on show and how it is shown; owns the chooser and the program modules. */
export class ShownProgram {
  /**
   * The page's parts it shows a program in: `sessions`, `view`, `sources`, `learner`, the
   * terminal `term`, the `status` line and `updateControls(session)`; `fileUrl(path)` is the URL
   * of a file of the site.
   */
  constructor({ sessions, view, sources, learner, term, status, updateControls, fileUrl }) {
    Object.assign(this, { sessions, view, sources, learner, term, status, updateControls });
    this.modules = new ProgramModules(fileUrl);
    this.programs = [];
    this.chooser = null;
    // Where the focus was when the learner chose the program, until it is shown.
    this.choseFrom = null;
    this.firstFiles = new Promise((resolve) => (this.firstFilesShown = resolve));
  }

  /** Starts with `programs` (programs.json's list): the chooser's links, then the program the address names. */
  start(programs, nav, title) {
    this.programs = programs;
    this.chooser = new ProgramChooser(nav, title, programs, () => (this.choseFrom = document.activeElement));
    return this.show(location.hash);
  }

  /** The programs.json entry of `name`, or undefined. */
  named(name) {
    return this.programs.find((program) => program.name === name);
  }

  /** The entry of the program on show, or undefined. */
  get current() {
    return this.named(this.chooser?.current);
  }

  /** A promise of the module the page runs of `program`: the learner's build while it runs, else ours. */
  moduleOf(program) {
    return this.learner.moduleOf(program.name) ?? this.modules.get(program.module);
  }

  /** Resolves once the first program's files are shown, and any showing under way with them. */
  async filesShown() {
    await this.firstFiles;
    await this.sources.loaded;
  }

  /**
   * Shows program `name` afresh as the learner chose it (a button), the focus moving on from
   * there; without a name, what the address names.
   */
  restart(name) {
    this.choseFrom = document.activeElement;
    return this.show(name ?? location.hash, { fresh: true });
  }

  /**
   * Shows the program the fragment names: its kept session if there is one, the session the
   * fragment's input replays, or afresh (`fresh`, "Neu starten").
   */
  async show(fragment, { fresh = false } = {}) {
    const { name, replay } = parseFragment(fragment);
    const program = this.named(name === "" ? DEFAULT_PROGRAM : name);
    const from = this.choseFrom;
    this.choseFrom = null;
    if (!(await this.sessions.clear())) return;
    this.chooser.select(program?.name ?? null);
    this.learner.showControls(program);
    if (!program) {
      this.showUnknown(name);
      return;
    }
    this.view.clear(program.pictures);
    const own = this.learner.sessionOptions(program.name);
    // Once replayed, the session is kept as any other: a reload brings it back, not the link.
    if (replay) history.replaceState(null, "", `#${encodeURIComponent(program.name)}`);
    const session = this.sessions.open(program, this.moduleOf(program), { fresh, replay, own });
    // The code beside the run waits for the program's first prompt: it is not what one waits for.
    // The learner's files stay as they are, markers and all, while their own build runs.
    if (!own || this.sources.program !== program) this.sources.show(program, session.started);
    this.firstFilesShown(this.sources.loaded);
    const focused = document.activeElement;
    if (focused === document.body || (from && focused === from)) this.term.focus();
  }

  /** A fragment that names no program: the status line names those there are. */
  showUnknown(name) {
    this.view.clear(false);
    this.say(`Ein Programm „${name}“ gibt es hier nicht. Die Programme: ${this.programs.map((p) => p.name).join(", ")}.`, "unknown");
    this.firstFilesShown(this.sources.show(null, Promise.resolve()));
    this.updateControls(null);
    this.sessions.dropEarlyKeys();
  }

  /** The compiler's messages in the terminal, in its colours, in place of the session. */
  async showCompilerMessages(diagnostics) {
    if (!(await this.sessions.clear())) return;
    this.term.write(diagnostics.replace(/\r?\n/g, "\r\n"));
    this.say("Dein Programm ließ sich nicht übersetzen: die Meldungen des Compilers stehen oben.", "crashed");
    this.updateControls(null);
  }

  /** The status line when no session speaks in it. */
  say(text, state) {
    this.status.textContent = text;
    this.status.dataset.state = state;
  }
}
