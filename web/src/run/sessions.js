// The terminal's sessions, one at a time: the program on show runs in one worker, which a
// session that stops a run under way takes down with it (a new one replaces it), and keys
// typed while there is no session (the page still loading, a start under way) are the next
// session's.
import { ProgramSession } from "./session.js";
import { forgetSession, loadSession, saveNow, saveSession } from "./saved.js";

/** The terminal's sessions, one at a time; owns the program worker they run in. */
export class Sessions {
  /**
   * `newWorker()` makes a program worker (program_worker.js); `announce(what, detail)` and
   * `onChange(session)` go to every session (see ProgramSession).
   */
  constructor({ term, view, status, newWorker, announce, onChange }) {
    Object.assign(this, { term, view, status, newWorker, announce, onChange });
    this.session = null;
    this.worker = null;
    this.early = "";
    this.starts = 0;
    term.onData((data) => {
      if (this.session) this.session.type(data);
      else this.early += data;
    });
  }

  /**
   * Ends the session on show and clears the terminal for the next. Resolves to false when a
   * later start came meanwhile: that one wins, and the caller does nothing more.
   */
  async clear() {
    const started = ++this.starts;
    const old = this.session;
    // A run under way cannot be interrupted inside the worker; a new worker replaces it.
    if (!this.worker || old?.busy || (old && old.worker === null)) {
      this.worker?.terminate();
      this.worker = this.newWorker();
    }
    if (old && !old.own) saveNow(old);
    const closed = old?.close();
    this.session = null;
    // What the old program wrote may still wait in the terminal's queue; it goes before the reset.
    await closed;
    await new Promise((done) => this.term.write("", done));
    if (started !== this.starts) return false;
    this.term.reset();
    return true;
  }

  /** Forgets what was typed while no session was there (the program named is not there). */
  dropEarlyKeys() {
    this.early = "";
  }

  /**
   * Starts `program` (a programs.json entry) on `module` (a promise) in the cleared terminal:
   * its kept session, the session `replay` types in, or afresh (`fresh`, and always for a
   * learner's build, `own`: see ProgramSession). Returns the session.
   */
  open(program, module, { fresh = false, replay = null, own = null } = {}) {
    if (fresh || replay || own) forgetSession(program.name);
    this.session = new ProgramSession({
      program,
      module,
      worker: this.worker,
      term: this.term,
      view: this.view,
      status: this.status,
      saved: fresh || replay || own ? null : loadSession(program.name),
      replay,
      own,
      announce: this.announce,
      onChange: (changed) => {
        // A learner's build runs afresh each time; only ours is kept over a reload.
        if (!own) saveSession(changed);
        this.onChange(changed);
      },
    });
    if (this.early) {
      const keys = this.early;
      this.early = "";
      this.session.type(keys);
    }
    return this.session;
  }

  /** Keeps the session on show at once: the page is going away. */
  keep() {
    if (this.session && !this.session.own) saveNow(this.session);
  }
}
