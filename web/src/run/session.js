// One run of a program in the terminal, as the learner sees it: the line editor echoes and
// edits what is typed, and each finished line reruns the program in the worker with all
// lines so far.
import { LineEditor } from "./lineedit.js";

const encoder = new TextEncoder();
let sessions = 0;

/**
 * A session's states: "loading" (its program is on its way), "running" (its first run),
 * "waiting" (for input), "ended", "stopped" (Ctrl-C or Stop), "crashed" (a trap, a bound, a
 * failure to load) and "closed" (done with: nothing reaches the terminal any more). The first
 * six are its status line's; the last four take no more input.
 */
const OVER = new Set(["ended", "stopped", "crashed", "closed"]);

/** `text` in the pieces a learner types: lines with their newline, and a last one without. */
export function piecesOf(text) {
  return text.match(/[^\n]*\n|[^\n]+$/g) ?? [];
}

/**
 * A program's run in the terminal: sends the input to the worker, one run at a time, writes
 * what comes back, keeps the status line and hands pictures to `view`.
 *
 * `module` is a promise: keys typed while it loads are shown and kept, and are written again
 * after the prompts that ask for them once the program runs. `replay` ({ input, end }) is a
 * session to type in that way; `saved` one to bring back as it was left (see saved.js).
 *
 * `own` ({ timeLimitMs, outputLimit, explain(fault) }) runs a learner's own build: the status
 * line says so, a run that takes longer than timeLimitMs is stopped (it cannot be interrupted
 * inside the worker, so the worker goes), as is one whose step writes more than outputLimit bytes,
 * and a trap is told in the words explain({message, stack}) resolves to.
 *
 * `announce(what, detail)` hears what the session does (see announce below); `onChange(session)`
 * hears every change of its state, its status or its pictures.
 */
export class ProgramSession {
  constructor({ program, module, worker, term, view, status, saved = null, replay = null, own = null, announce = () => {}, onChange = () => {} }) {
    this.id = ++sessions;
    this.own = own;
    this.program = program;
    this.worker = worker;
    this.term = term;
    this.view = view;
    this.status = status;
    this.announced = announce;
    this.onChange = onChange;
    this.state = "loading";
    // The compiled program once it has come.
    this.module = null;
    // The input typed so far, and whether Ctrl-D ended it.
    this.typed = "";
    this.complete = false;
    // The input of the last run that finished: what a stopped session reruns to draw again.
    this.settled = "";
    // The run under way in the worker, { from, input, complete, quiet }, or null.
    this.current = null;
    this.runs = 0;
    this.pictureCount = 0;
    this.transcript = [];
    this.decoder = new TextDecoder();
    this.shownBytes = 0;
    this.skipBytes = 0;
    // A stopped session brought back reruns once without a word, for its pictures.
    this.quietRerun = false;
    this.restored = saved !== null;
    // Pieces of input still to be typed for the learner, one per prompt, and whether Ctrl-D follows.
    this.feed = replay ? piecesOf(replay.input) : [];
    this.feedEnd = replay?.end ?? false;
    this.heldKeys = "";
    // Settles once the first run has ended, whichever way: the page loads the rest after it.
    this.started = new Promise((done) => (this.startedNow = done));
    this.editor = new LineEditor(term, {
      onLine: (line) => this.enter(line),
      onPartial: (text) => this.enter(text),
      onEndOfInput: () => this.endInput(),
      onInterrupt: () => this.stop("Strg+C"),
    });
    worker.onmessage = ({ data }) => this.receive(data);
    worker.onerror = (event) => this.fail(event.message || "der Worker ließ sich nicht starten");
    this.setStatus("Das Programm wird geladen …", "loading");
    if (saved) this.restore(saved);
    module.then(
      (compiled) => this.begin(compiled),
      (error) => this.failToLoad(error),
    );
  }

  /** True once the session takes no more input: it ended, was stopped, crashed or closed. */
  get over() {
    return OVER.has(this.state);
  }

  /** True while a run is under way in the worker. */
  get running() {
    return this.current !== null;
  }

  /** The status line is a live region: it is written when it changes, not after every Enter. */
  setStatus(text, state) {
    if (state !== "loading" && state !== "running") this.startedNow();
    if (this.own) text = `Dein eigenes Programm: ${text}`;
    if (this.status.textContent !== text) this.status.textContent = text;
    this.status.dataset.state = state;
    this.statusText = { text, state };
    this.state = state;
    this.onChange(this);
  }

  /** The program has loaded: its first run, then what was typed meanwhile, line by line. */
  begin(compiled) {
    this.module = compiled;
    // A stopped session restored reruns quietly for its pictures; any other that is over does not.
    if (this.state === "closed" || (this.over && !this.quietRerun)) return;
    if (this.quietRerun) {
      this.startRun();
      return;
    }
    if (this.restored) {
      // Its status line stays as it was until this run tells how it ends.
      this.state = "running";
    } else {
      if (this.feed.length > 0 || this.feedEnd) this.editor.erase();
      this.setStatus("Das Programm läuft …", "running");
    }
    this.startRun();
  }

  /** The program did not come: the session crashed, unless it is over already. */
  failToLoad(error) {
    this.quietRerun = false;
    if (this.over) return;
    this.editor.close();
    this.setStatus(`Das Programm ließ sich nicht laden: ${error.message}`, "crashed");
  }

  /** Brings back a saved session: its screen at once, its pictures from one quiet rerun. */
  restore(saved) {
    this.editor.history = saved.history ?? [];
    this.transcript = [saved.transcript];
    this.editor.write(saved.transcript);
    this.typed = saved.typed;
    this.settled = saved.settled ?? saved.typed;
    this.complete = saved.complete;
    this.shownBytes = saved.shownBytes;
    this.skipBytes = saved.shownBytes;
    this.marks = saved.marks ?? [];
    this.savedStatus = saved.status;
    if (saved.status?.state === "stopped" || saved.status?.state === "crashed") {
      // Its last run may never end (stopped in a long computation): the one before is rerun.
      this.typed = this.settled;
      this.quietRerun = true;
      this.editor.close();
      this.setStatus(saved.status.text, saved.status.state);
    } else if (saved.line) {
      this.editor.insert(saved.line);
    }
  }

  /** Keys and pastes from the terminal; nothing once the session is over. */
  type(data) {
    if (this.over) return;
    // After Ctrl-D only Ctrl-C is left: a run that computes on can still be stopped.
    if (this.complete) {
      if (data.includes("\x03")) this.stop("Strg+C");
      return;
    }
    // While typed-ahead lines are placed after their prompts, new keys wait their turn.
    if (this.state !== "loading" && this.feed.length > 0) this.heldKeys += data;
    else this.editor.receive(data);
  }

  /** A finished line (or Ctrl-D's partial one): to the program, or kept while it loads. */
  enter(text) {
    if (this.state === "loading") {
      this.feed.push(text);
      return;
    }
    this.transcript.push(text);
    this.add(text);
  }

  /** Adds `text` to the input and runs the program on it. */
  add(text) {
    this.typed += text;
    this.markFrom ??= this.rowOfLine();
    this.submit();
  }

  /** The row where the line just finished began, noted once the editor has drawn it. */
  rowOfLine() {
    const editor = this.editor;
    const holder = {
      mark: null,
      get row() {
        return this.mark?.row ?? 0;
      },
    };
    editor.queue.then(() => {
      holder.mark = editor.lastLine;
    });
    return holder;
  }

  /** Ctrl-D on an empty line: the input is complete; while loading, after what was typed. */
  endInput() {
    if (this.state === "loading") {
      this.feedEnd = true;
      return;
    }
    this.complete = true;
    this.editor.close();
    this.submit();
  }

  /** Types the next piece kept for the learner, as if typed at the prompt that asks for it. */
  feedNext() {
    if (this.feed.length > 0) {
      const piece = this.feed.shift();
      this.editor.echo(piece);
      this.transcript.push(piece);
      this.add(piece);
    } else if (this.feedEnd) {
      this.feedEnd = false;
      this.endInput();
    }
    if (this.feed.length === 0 && this.heldKeys) {
      const keys = this.heldKeys;
      this.heldKeys = "";
      this.editor.receive(keys);
    }
  }

  /** Reruns the program with the input so far; while a run is under way, after it. */
  submit() {
    if (this.state === "loading" || this.current) return;
    this.startRun();
  }

  /** Whether input came since `run` started: the program runs again on it. */
  inputSince(run) {
    return run.input !== this.typed || run.complete !== this.complete;
  }

  /** Posts a run on the input so far to the worker; the first carries the module. */
  startRun() {
    // Where in the terminal this run's step begins, and its input: the timeline and a stopped
    // session's rerun need them.
    this.current = { from: this.markFrom ?? { row: 0 }, input: this.typed, complete: this.complete, quiet: this.quietRerun };
    this.markFrom = undefined;
    if (this.own) this.bound = setTimeout(() => this.timedOut(), this.own.timeLimitMs);
    this.announce("run");
    this.worker.postMessage({
      type: "run",
      session: this.id,
      // The worker keeps the session's module; only the first run carries it.
      module: this.runs++ === 0 ? this.module : undefined,
      program: this.program.name,
      input: encoder.encode(this.typed),
      complete: this.complete,
      picturesHeld: this.program.pictures ? this.pictureCount : null,
      outputLimit: this.own?.outputLimit ?? null,
    });
  }

  /** Ends the run under way by ending its worker, which cannot be interrupted otherwise. */
  abandonRun() {
    clearTimeout(this.bound);
    if (this.current) {
      this.worker.terminate();
      this.worker = null;
    }
    this.current = null;
    this.feed = [];
    this.feedEnd = false;
  }

  /** A learner's run went on past its bound: an endless loop, most likely. */
  timedOut() {
    if (this.over || !this.current) return;
    this.abandonRun();
    this.editor.close();
    const seconds = (this.own.timeLimitMs / 1000).toLocaleString("de-DE");
    this.stopped(`Das Programm wurde nach ${seconds} s angehalten: Es lief zu lange (eine Schleife, die nie endet?).`);
  }

  /** A learner's program was stopped for `text`: in red in the terminal, and in the status line. */
  stopped(text) {
    this.editor.write(`\r\n\x1b[1;31m${text}\x1b[0m\r\n`);
    this.setStatus(text, "crashed");
  }

  /** A learner's program trapped: the terminal and the status line name what and where. */
  async explain(fault) {
    const text = await this.own.explain(fault);
    if (this.state !== "closed") this.stopped(text);
  }

  /** Ends the session: nothing it still receives reaches the terminal. */
  close() {
    clearTimeout(this.bound);
    this.state = "closed";
    return this.editor.dispose();
  }

  /** Ctrl-C or the Stop button: the program ends as at a terminal, the run under way with it. */
  stop(how) {
    if (this.over) return;
    this.abandonRun();
    const line = this.editor.text;
    this.editor.close();
    this.editor.write("^C\r\n");
    this.transcript.push(`${line}^C\n`);
    this.setStatus(`Das Programm wurde gestoppt (${how}).`, "stopped");
  }

  /** A message of the worker about the run under way (program_worker.js). */
  receive(message) {
    if (this.state === "closed") return;
    if (message.type === "output") this.show(message.bytes);
    else if (message.type === "end") this.end(message);
    else if (message.type === "pictures") this.draw(message.pictures);
  }

  /** Writes the run's new output to the terminal and the transcript. */
  show(bytes) {
    // A restored screen holds the output already; its rerun repeats it first.
    const quiet = this.current?.quiet;
    if (this.skipBytes > 0 || quiet) {
      const skipped = quiet ? bytes.length : Math.min(this.skipBytes, bytes.length);
      this.skipBytes -= Math.min(this.skipBytes, skipped);
      bytes = bytes.subarray(skipped);
      if (bytes.length === 0) return;
    }
    this.shownBytes += bytes.length;
    this.transcript.push(this.decoder.decode(bytes, { stream: true }));
    this.editor.output(bytes, () => this.announce("shown"));
  }

  /** The run under way ended: the status line says how, a session over takes no more keys. */
  end({ state, exitStatus, error, stack, bound, diverged, pictureCount }) {
    clearTimeout(this.bound);
    const run = this.current;
    if (!run) return;
    this.announce("ended", { state, pictureCount });
    this.pictureCount += pictureCount;
    if (state !== "crashed") this.settled = run.input;
    if (run.quiet) return;
    let text;
    if (state === "ended") {
      this.endEditing();
      const time = new Date().toLocaleTimeString("de-DE");
      text = `Das Programm hat sich um ${time} beendet, Exit-Status ${exitStatus}.`;
      // A restored session ended long ago: its status line says when.
      if (this.savedStatus?.state === "ended" && this.skipBytes === 0 && !this.inputSince(run)) text = this.savedStatus.text;
    } else if (state === "waiting") {
      text = "Das Programm wartet auf Eingabe.";
    } else {
      this.endEditing();
      text = `Das Programm ist abgebrochen: ${error}`;
      if (bound === "output") {
        const kilobytes = (this.own.outputLimit / 1000).toLocaleString("de-DE");
        text = `Das Programm wurde angehalten: Es schrieb in einem Schritt mehr als ${kilobytes} kB (eine Schleife, die nie endet?).`;
        this.stopped(text);
      } else if (this.own) this.explain({ message: error, stack }).catch(() => {});
    }
    this.savedStatus = null;
    if (diverged) text += " Achtung: Die Ausgabe dieses Laufs weicht vom vorigen ab.";
    this.setStatus(text, state);
  }

  /** The program is done with its input: no more keys, nothing left to type for the learner. */
  endEditing() {
    this.editor.close();
    this.feed = [];
  }

  /** The worker itself failed: the run cannot go on. */
  fail(message) {
    if (this.state === "closed") return;
    clearTimeout(this.bound);
    this.current = null;
    this.editor.close();
    this.setStatus(`Das Programm ist abgebrochen: ${message}`, "crashed");
  }

  /** The run's pictures, each with its step's rows, to the view; then the next run, or the next piece typed ahead. */
  draw(pictures) {
    const run = this.current;
    if (!run) return;
    // Each picture knows the rows of the terminal its step wrote: the timeline marks them.
    const rows = this.marks?.length ? null : { from: run.from, to: 0 };
    for (const picture of pictures) picture.rows = this.marks?.shift() ?? rows;
    if (rows) this.editor.lastRow((row) => (rows.to = row));
    this.view.add(pictures);
    this.announce("drawn", { pictureCount: pictures.length });
    this.current = null;
    this.quietRerun = false;
    this.onChange(this);
    if (this.inputSince(run)) this.startRun();
    else if (!this.over && !this.complete) this.feedNext();
  }

  /**
   * Tells `announce` (the page hands it on to the window, for the benchmark) what the session
   * just did: "run" (a run starts), "shown" (the terminal has drawn output), "ended" (a run
   * ended), "drawn" (its pictures are in the view), each with the session's id.
   */
  announce(what, detail = {}) {
    this.announced(what, { session: this.id, ...detail });
  }

  /** True while the program loads, a run is under way or waits to start, or the screen lags behind. */
  get busy() {
    return this.state === "loading" || this.current !== null || this.quietRerun || (!this.over && this.feed.length > 0) || this.editor.drawing;
  }
}
