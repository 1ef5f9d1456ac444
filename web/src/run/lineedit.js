// The line being typed, edited as in a shell: the cursor keys move within it, ↑ and ↓ bring
// back earlier lines, Backspace and Delete take one grapheme. The program sees only finished
// lines; no key's escape sequence ever reaches it.
//
// Where a character lands on the screen depends on its width (wide, combining, a tab), which
// only the terminal knows. So the line is never erased by counting columns: it is redrawn
// from where it starts. That place is read back from the terminal as it parses: a probe, an
// OSC sequence of the page's own, notes where the cursor stands at that point of the stream.

const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/** The offsets in `text` where graphemes begin, and its length. */
function boundaries(text) {
  const offsets = [...segmenter.segment(text)].map((segment) => segment.index);
  offsets.push(text.length);
  return offsets;
}

/** The keys, as the terminal reports them; modified cursor keys (Ctrl+←) count as plain. */
const KEYS = new Map([
  ["D", "left"],
  ["C", "right"],
  ["A", "up"],
  ["B", "down"],
  ["H", "home"],
  ["F", "end"],
  ["1~", "home"],
  ["7~", "home"],
  ["4~", "end"],
  ["8~", "end"],
  ["3~", "delete"],
]);
const CONTROLS = new Map([
  ["\r", "enter"],
  ["\n", "enter"],
  ["\x7f", "backspace"],
  ["\b", "backspace"],
  ["\x03", "interrupt"],
  ["\x04", "end-of-input"],
  ["\x01", "home"],
  ["\x05", "end"],
]);

/**
 * Splits what the terminal reports into keys: { key } for an editing key, { text } for
 * characters to insert. Escape sequences not known here are dropped whole.
 */
export function* keysOf(data) {
  const sequence = /\x1b(?:\[([0-9;?]*)([\x20-\x2f]*[\x40-\x7e])|O(.)|[\s\S])?/y;
  let text = "";
  let i = 0;
  while (i < data.length) {
    const char = data[i];
    if (char === "\x1b") {
      sequence.lastIndex = i;
      const match = sequence.exec(data);
      i = sequence.lastIndex;
      const [, params = "", final, ss3] = match;
      const key = ss3 ? KEYS.get(ss3) : final === "~" ? KEYS.get(`${params.split(";")[0]}~`) : KEYS.get(final);
      if (key) {
        if (text) yield { text };
        text = "";
        yield { key };
      }
      continue;
    }
    i++;
    const key = CONTROLS.get(char);
    if (key) {
      if (text) yield { text };
      text = "";
      yield { key };
    } else if (char >= " " || char === "\t") {
      text += char;
    }
  }
  if (text) yield { text };
}

/** The cursor's place in the whole buffer, scrollback included. */
function cursorOf(term) {
  const buffer = term.buffer.active;
  return { x: buffer.cursorX, y: buffer.baseY + buffer.cursorY };
}

/** The escape sequence that puts the cursor at `place`, a place in the whole buffer. */
function moveTo(term, { x, y }) {
  const buffer = term.buffer.active;
  // A cursor just past the last column stands where the next character would wrap to.
  const row = x >= term.cols ? y + 1 : y;
  const column = x >= term.cols ? 0 : x;
  // The cursor reaches the screen's rows only. A line taller than the screen has its start
  // scrolled away and is redrawn from the top row, out of place: such lines are pasted whole.
  const screenRow = Math.min(Math.max(row - buffer.baseY, 0), term.rows - 1);
  return `\x1b[${screenRow + 1};${column + 1}H`;
}

/** The OSC number of the page's probes; no program here writes OSC sequences. */
const PROBE = 5379;

/**
 * Everything the page writes to the terminal, in order: the program's output and the line's
 * echo. A step that must compute a place on the screen waits until the terminal has parsed
 * what went before; the others write at once.
 */
class TerminalQueue {
  constructor(term) {
    this.term = term;
    this.chain = Promise.resolve();
    this.pending = 0;
    this.probes = new Map();
    this.probeCount = 0;
    // Other sessions' editors share the terminal: a probe not ours is left to them.
    this.handler = term.parser.registerOscHandler(PROBE, (id) => {
      const noted = this.probes.get(id);
      if (!noted) return false;
      this.probes.delete(id);
      noted(cursorOf(term));
      return true;
    });
  }

  /** Runs `step` after the steps before it; it may return a promise to be waited for. */
  then(step) {
    this.pending++;
    this.chain = this.chain
      .then(step)
      .catch((error) => console.error(error))
      .finally(() => this.pending--);
    return this.chain;
  }

  /** Resolves once the terminal has parsed everything written so far. */
  parsed(text = "") {
    return new Promise((done) => this.term.write(text, done));
  }

  /** The sequence that calls `noted(place)` when the terminal parses it, `place` the cursor's. */
  probe(noted) {
    const id = String(++this.probeCount);
    this.probes.set(id, noted);
    return `\x1b]${PROBE};${id}\x07`;
  }

  dispose() {
    this.handler.dispose();
  }
}

/** A place in the terminal noted later, as the stream is parsed; row 0 until then. */
export class Mark {
  constructor() {
    this.row = 0;
  }
}

/**
 * The line discipline: echoes and edits the line, hands finished lines on. `onLine` gets a
 * line with its newline, `onEndOfInput` is Ctrl-D on an empty line, `onPartial` Ctrl-D after
 * some text (handed on without a newline, as a terminal does), `onInterrupt` Ctrl-C.
 */
export class LineEditor {
  constructor(term, { onLine, onPartial, onEndOfInput, onInterrupt }) {
    this.term = term;
    this.queue = new TerminalQueue(term);
    this.handlers = { onLine, onPartial, onEndOfInput, onInterrupt };
    this.text = "";
    this.cursor = 0;
    this.history = [];
    this.recalled = null;
    this.draft = "";
    this.enabled = true;
    // The rest is the screen's side, set and read only in queued steps. `line` is the line on
    // the screen, { start } with start noted by a probe, or null when none is drawn.
    this.line = null;
    this.shown = { text: "", cursor: 0 };
    // Whether a step queued so far draws the line: typing at its end can then just be written.
    this.anchored = false;
    // Where the last line finished (or echoed) began.
    this.lastLine = new Mark();
  }

  /** Keys and pastes from the terminal. */
  receive(data) {
    if (!this.enabled) return;
    for (const { key, text } of keysOf(data)) {
      if (!this.enabled) break;
      if (text !== undefined) this.insert(text);
      else this.press(key);
    }
  }

  press(key) {
    const offsets = boundaries(this.text);
    const at = offsets.indexOf(this.cursor);
    switch (key) {
      case "enter":
        return this.finish();
      case "backspace":
        if (at > 0) this.edit(this.text.slice(0, offsets[at - 1]) + this.text.slice(this.cursor), offsets[at - 1]);
        return;
      case "delete":
        if (at < offsets.length - 1) this.edit(this.text.slice(0, this.cursor) + this.text.slice(offsets[at + 1]), this.cursor);
        return;
      case "left":
        if (at > 0) this.edit(this.text, offsets[at - 1]);
        return;
      case "right":
        if (at < offsets.length - 1) this.edit(this.text, offsets[at + 1]);
        return;
      case "home":
        return this.edit(this.text, 0);
      case "end":
        return this.edit(this.text, this.text.length);
      case "up":
        return this.recall(-1);
      case "down":
        return this.recall(1);
      case "end-of-input":
        return this.endOfInput();
      case "interrupt":
        return this.handlers.onInterrupt();
    }
  }

  /** Inserts typed or pasted characters at the cursor. */
  insert(text) {
    const before = this.text.slice(0, this.cursor);
    const after = this.text.slice(this.cursor);
    // A combining mark typed after a letter joins its grapheme: the cursor keeps to boundaries.
    const joined = before + text + after;
    const offsets = boundaries(joined);
    const wanted = before.length + text.length;
    const cursor = offsets.find((offset) => offset >= wanted) ?? joined.length;
    if (after !== "") {
      this.edit(joined, cursor);
      return;
    }
    // At the line's end the terminal places the characters itself.
    this.text = joined;
    this.cursor = joined.length;
    this.anchored = true;
    this.queue.then(() => {
      this.term.write(this.begin() + text);
      this.shown = { text: joined, cursor: joined.length };
    });
  }

  /** In a step: the line is drawn from here on; returns the probe that notes its start, if new. */
  begin() {
    if (this.line) return "";
    const line = { start: null };
    this.line = line;
    return this.queue.probe((place) => (line.start ??= place));
  }

  /** Walks the history; the line being typed is kept as the newest entry. */
  recall(step) {
    const index = (this.recalled ?? this.history.length) + step;
    if (index < 0 || index > this.history.length) return;
    if (this.recalled === null) this.draft = this.text;
    this.recalled = index === this.history.length ? null : index;
    const text = this.recalled === null ? this.draft : this.history[index];
    this.edit(text, text.length);
  }

  /** Makes `text` the line with the cursor at `cursor`, and redraws it. */
  edit(text, cursor) {
    this.text = text;
    this.cursor = cursor;
    this.anchored = true;
    this.queue.then(() => {
      this.shown = { text, cursor };
      return this.redraw();
    });
  }

  /**
   * In a step: draws the line from its start, the text up to the cursor, the rest, and clears
   * behind it; the cursor goes back where the rest began. A cursor at the end stays there.
   */
  async redraw() {
    const { text, cursor: at } = this.shown;
    this.term.write(this.begin());
    await this.queue.parsed();
    this.line.start ??= cursorOf(this.term);
    const rest = text.slice(at);
    if (rest === "") {
      this.term.write(moveTo(this.term, this.line.start) + text + "\x1b[J");
      return;
    }
    await this.queue.parsed(moveTo(this.term, this.line.start) + text.slice(0, at));
    const cursor = cursorOf(this.term);
    await this.queue.parsed(rest + "\x1b[J");
    this.term.write(moveTo(this.term, cursor));
  }

  /** Enter: the line goes to the program with its newline, and into the history. */
  finish() {
    const line = this.take();
    if (line !== "" && line !== this.history.at(-1)) this.history.push(line);
    this.queue.then(() => this.term.write("\r\n"));
    this.handlers.onLine(`${line}\n`);
  }

  endOfInput() {
    const line = this.take();
    if (line === "") this.handlers.onEndOfInput();
    else this.handlers.onPartial(line);
  }

  /** Takes the line away: the next one starts where the cursor is. */
  take() {
    const text = this.text;
    const cursor = this.cursor;
    this.text = "";
    this.cursor = 0;
    this.recalled = null;
    this.draft = "";
    this.anchored = false;
    this.queue.then(() => this.leave(cursor < text.length ? text : null));
    return text;
  }

  /**
   * In a step: the line on the screen is done with. `text`, when given, is written over it
   * from its start, which leaves the cursor at its end, where a terminal's newline goes.
   */
  async leave(text) {
    const line = this.line;
    const mark = new Mark();
    this.lastLine = mark;
    this.line = null;
    this.shown = { text: "", cursor: 0 };
    if (line && text !== null) {
      await this.queue.parsed();
      this.term.write(moveTo(this.term, line.start) + text);
    }
    this.term.write(this.queue.probe((place) => (mark.row = (line?.start ?? place).y)));
  }

  /** Writes `text` as if it were typed and finished with Enter (a replayed session's lines). */
  echo(text) {
    const newline = text.endsWith("\n");
    const line = newline ? text.slice(0, -1) : text;
    if (line !== "" && line !== this.history.at(-1)) this.history.push(line);
    const mark = new Mark();
    this.queue.then(() => {
      this.lastLine = mark;
    });
    // It goes where the line being typed stands, as the program's output does.
    this.output(newline ? `${line}\r\n` : line, undefined, mark);
  }

  /**
   * Writes the program's output; `written` is called once it is parsed, `mark` notes where it
   * began. A line being typed meanwhile moves below it, as a shell redraws its prompt: the
   * output goes where the line stood.
   */
  output(bytes, written, mark) {
    const noted = mark ? this.queue.probe((place) => (mark.row = place.y)) : "";
    this.queue.then(async () => {
      const line = this.line;
      if (!line) {
        this.term.write(noted);
        this.term.write(bytes, written);
        return;
      }
      await this.queue.parsed();
      this.term.write(moveTo(this.term, line.start) + "\x1b[J" + noted);
      this.term.write(bytes, written);
      this.line = null;
      // A cursor at the line's end needs no place computed: the line is written after the output.
      if (this.shown.cursor === this.shown.text.length) this.term.write(this.begin() + this.shown.text);
      else await this.redraw();
    });
  }

  /** Writes `text` from the page itself (^C, a message), after the line. */
  write(text) {
    this.anchored = false;
    this.queue.then(async () => {
      const line = this.line;
      if (line) {
        await this.queue.parsed();
        this.term.write(moveTo(this.term, line.start) + this.shown.text);
      }
      this.line = null;
      this.shown = { text: "", cursor: 0 };
      this.term.write(text);
    });
  }

  /** Takes no more keys; what the program still writes is drawn. */
  close() {
    this.enabled = false;
  }

  /** Leaves the terminal to the next session once everything queued is drawn. */
  dispose() {
    this.close();
    return this.drawn().then(() => this.queue.dispose());
  }

  /**
   * Clears the whole screen, as the program starts after text typed ahead: what was typed is
   * written again where it belongs, and the line being typed follows the program's output.
   */
  erase() {
    this.anchored = true;
    this.queue.then(() => {
      this.line = null;
      this.term.write("\x1b[H\x1b[J" + this.begin());
    });
  }

  /** True while steps wait to be drawn. */
  get drawing() {
    return this.queue.pending > 0;
  }

  /** Resolves once everything queued so far is on the screen. */
  drawn() {
    return this.queue.then(() => this.queue.parsed());
  }

  /** Calls `noted(row)` with the last row written to so far; a cursor at a row's start has not. */
  lastRow(noted) {
    this.queue.then(() => {
      this.term.write(this.queue.probe(({ x, y }) => noted(x === 0 ? Math.max(0, y - 1) : y)));
    });
  }
}
