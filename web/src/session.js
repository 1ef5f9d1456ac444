// One run of a program in the terminal, as the learner sees it: what they type is echoed and
// edited here, as a terminal's line discipline does, and each finished line reruns the
// program in the worker with all lines so far.

const encoder = new TextEncoder();
const CTRL_D = "\x04";
const BACKSPACES = new Set(["\x7f", "\b"]);
let sessions = 0;

/**
 * The line being typed: printable characters are echoed and kept, Backspace takes the last
 * one back, Enter hands the line on with its newline, Ctrl-D hands on what is typed without
 * one, or, on an empty line, ends the input.
 */
export class LineDiscipline {
  constructor(echo, onLines, onEndOfInput) {
    this.echo = echo;
    this.onLines = onLines;
    this.onEndOfInput = onEndOfInput;
    this.line = [];
  }

  /** Handles what the terminal reports as typed or pasted; echoes it in one write. */
  receive(data) {
    let echoed = "";
    let finished = "";
    let endOfInput = false;
    for (const char of data) {
      if (char === "\r" || char === "\n") {
        finished += this.line.join("") + "\n";
        this.line = [];
        echoed += "\r\n";
      } else if (BACKSPACES.has(char)) {
        // Back one column and clear to the end of the line: the cell is empty again.
        if (this.line.pop() !== undefined) echoed += "\b\x1b[K";
      } else if (char === CTRL_D) {
        if (this.line.length === 0) {
          endOfInput = true;
          break;
        }
        finished += this.line.join("");
        this.line = [];
      } else if (char >= " " || char === "\t") {
        this.line.push(char);
        echoed += char;
      }
    }
    if (echoed) this.echo(echoed);
    if (finished) this.onLines(finished);
    if (endOfInput) this.onEndOfInput();
  }
}

/**
 * A program's run in the terminal: sends the input to the worker, one run at a time, writes
 * what comes back, keeps the status line and hands pictures to `view`.
 */
export class ProgramSession {
  constructor({ program, module, worker, term, view, status }) {
    this.id = ++sessions;
    this.program = program;
    this.module = module;
    this.worker = worker;
    this.term = term;
    this.view = view;
    this.status = status;
    this.typed = "";
    this.complete = false;
    this.running = false;
    this.again = false;
    this.ended = false;
    this.pictureCount = 0;
    this.sentModule = false;
    this.discipline = new LineDiscipline(
      (text) => term.write(text),
      (lines) => this.add(lines),
      () => this.endInput(),
    );
    worker.onmessage = ({ data }) => this.receive(data);
    worker.onerror = (event) => this.fail(event.message || "the worker could not start");
    status.textContent = "Das Programm läuft …";
    this.run();
  }

  /** Keys and pastes from the terminal; nothing after the program has ended. */
  type(data) {
    if (!this.ended && !this.complete && !this.closed) this.discipline.receive(data);
  }

  add(lines) {
    this.typed += lines;
    this.submit();
  }

  endInput() {
    this.complete = true;
    this.submit();
  }

  /** Reruns the program with the input so far, or after the run under way. */
  submit() {
    if (this.running) this.again = true;
    else this.run();
  }

  run() {
    this.running = true;
    this.again = false;
    this.announce("run");
    this.worker.postMessage({
      type: "run",
      session: this.id,
      // The worker keeps the session's module; only the first run carries it.
      module: this.sentModule ? undefined : this.module,
      program: this.program.name,
      input: encoder.encode(this.typed),
      complete: this.complete,
      picturesHeld: this.program.pictures ? this.pictureCount : null,
    });
    this.sentModule = true;
  }

  /** Ends the session: nothing it still receives reaches the terminal. */
  close() {
    this.closed = true;
  }

  receive(message) {
    if (this.closed) return;
    if (message.type === "output") this.show(message.bytes);
    else if (message.type === "end") this.end(message);
    else if (message.type === "pictures") this.draw(message.pictures);
  }

  show(bytes) {
    this.term.write(bytes, () => this.announce("shown"));
  }

  end({ state, exitStatus, error, diverged, pictureCount }) {
    this.announce("ended", { state, pictureCount });
    this.pictureCount += pictureCount;
    let text;
    if (state === "ended") {
      this.ended = true;
      const time = new Date().toLocaleTimeString("de-DE");
      text = `Das Programm hat sich um ${time} beendet, Exit-Status ${exitStatus}.`;
    } else if (state === "waiting") {
      text = "Das Programm wartet auf Eingabe.";
    } else {
      this.ended = true;
      text = `Das Programm ist abgebrochen: ${error}`;
    }
    if (diverged) text += " Achtung: Die Ausgabe dieses Laufs weicht vom vorigen ab.";
    // The status line is announced: it is written when it changes, not after every Enter.
    if (this.status.textContent !== text) this.status.textContent = text;
    this.status.dataset.state = state;
  }

  /** The worker itself failed: the run cannot go on. */
  fail(message) {
    this.ended = true;
    this.running = false;
    this.again = false;
    this.status.textContent = `Das Programm ist abgebrochen: ${message}`;
    this.status.dataset.state = "crashed";
  }

  draw(pictures) {
    this.view.add(pictures);
    this.announce("drawn", { pictureCount: pictures.length });
    this.running = false;
    if (this.again) this.run();
  }

  /**
   * Tells whoever listens on the window (the benchmark) what the session just did: "run" (a run
   * starts), "shown" (the terminal has drawn output), "ended" (a run ended), "drawn" (its
   * pictures are in the view). The page itself listens to none of them.
   */
  announce(what, detail = {}) {
    globalThis.dispatchEvent(new CustomEvent(`lernprogramme:${what}`, { detail: { session: this.id, ...detail } }));
  }

  /** True while a run is under way or waits to start. */
  get busy() {
    return this.running || this.again;
  }
}
