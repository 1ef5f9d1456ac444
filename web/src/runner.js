// The worker that runs a program: one run per message, with everything typed so far as its
// standard input. A program blocks on reading; a page cannot. So a run that asks for input
// beyond what was typed is stopped there, and the next Enter runs the program afresh with one
// line more. The programs are deterministic, so each run repeats the previous one's output
// byte for byte before it goes on; only what lies beyond that is sent to the page.
import * as shim from "../vendor/browser_wasi_shim/index.js";
import { runWasi } from "./wasi_host.js";

/** Output goes to the page in pieces at most this many milliseconds apart. */
const FLUSH_MS = 8;

/**
 * The combined standard output and standard error of the current run, checked against the
 * previous run's: `write` keeps everything and hands back only the bytes beyond it.
 */
class ReplayedOutput {
  constructor() {
    this.previous = new Uint8Array(0);
    this.reset();
  }

  /** Forgets everything: the next run is the first of a new session. */
  clear() {
    this.previous = new Uint8Array(0);
    this.reset();
  }

  /** Starts a run; the last run's bytes become the ones the new run must repeat. */
  reset() {
    this.current = new Uint8Array(Math.max(4096, this.previous.length));
    this.length = 0;
    this.diverged = false;
  }

  /** Appends `bytes`; returns the part of them the page has not been shown yet. */
  write(bytes) {
    const start = this.length;
    this.append(bytes);
    const known = Math.min(this.previous.length, this.length);
    const current = this.current;
    const previous = this.previous;
    for (let i = start; i < known; i++) {
      if (current[i] !== previous[i]) {
        this.diverged = true;
        break;
      }
    }
    return start >= known ? bytes : bytes.subarray(Math.max(0, known - start));
  }

  append(bytes) {
    if (this.length + bytes.length > this.current.length) {
      const grown = new Uint8Array(Math.max(2 * this.current.length, this.length + bytes.length));
      grown.set(this.current.subarray(0, this.length));
      this.current = grown;
    }
    this.current.set(bytes, this.length);
    this.length += bytes.length;
  }

  /** Ends a run: its output is what the next run has to repeat. */
  finish() {
    if (this.length >= this.previous.length) {
      this.previous = this.current.subarray(0, this.length);
    }
  }
}

/** Collects what the page has not been shown yet and posts it, coalesced by time. */
class OutputStream {
  constructor() {
    this.pending = [];
    this.lastFlush = performance.now();
  }

  push(bytes) {
    if (bytes.length === 0) return;
    this.pending.push(bytes.slice());
    if (performance.now() - this.lastFlush >= FLUSH_MS) this.flush();
  }

  flush() {
    this.lastFlush = performance.now();
    if (this.pending.length === 0) return;
    const bytes = concat(this.pending);
    this.pending = [];
    postMessage({ type: "output", bytes }, [bytes.buffer]);
  }
}

function concat(chunks) {
  const total = chunks.reduce((sum, part) => sum + part.length, 0);
  const bytes = new Uint8Array(total);
  let offset = 0;
  for (const part of chunks) {
    bytes.set(part, offset);
    offset += part.length;
  }
  return bytes;
}

const output = new ReplayedOutput();
const stream = new OutputStream();
let session = null;
let module = null;
// Graphviz is large: it loads with the first picture, so a program that draws none never loads it.
let viz = null;

/** The JSON lines a picture program wrote to descriptor 3, as objects. */
function picturesIn(chunks) {
  const text = new TextDecoder().decode(concat(chunks));
  return text
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line));
}

/** Thrown out of a write once a run wrote more than it may: it ends the run there. */
class TooMuchOutput extends Error {}

/**
 * Runs `module` once; returns how the run ended and the pictures it wrote. With `outputLimit`
 * a run that writes more bytes than that beyond what the previous run wrote is stopped (state
 * "crashed", bound "output"): a learner's loop that prints for ever would fill the page.
 */
function runOnce(message) {
  const { program, input, complete, picturesHeld, outputLimit = null } = message;
  const pictures = picturesHeld !== null;
  const chunks = [];
  let over = false;
  output.reset();
  const end = runWasi(shim, module, {
    args: pictures ? [program, String(picturesHeld)] : [program],
    input,
    complete,
    pictures,
    write(fd, bytes) {
      if (fd === 3) chunks.push(bytes.slice());
      else {
        if (outputLimit !== null && output.length + bytes.length - output.previous.length > outputLimit) {
          over = true;
          throw new TooMuchOutput();
        }
        stream.push(output.write(bytes));
      }
      return shim.wasi.ERRNO_SUCCESS;
    },
  });
  stream.flush();
  output.finish();
  const bound = over ? { bound: "output" } : {};
  return { ...end, ...bound, diverged: output.diverged, pictures: picturesIn(chunks).filter((p) => p.step >= picturesHeld) };
}

/** Each picture with its DOT rendered to SVG, or with the errors that stopped Graphviz. */
async function render(pictures) {
  if (pictures.length === 0) return [];
  let graphviz;
  try {
    viz ??= import("../vendor/viz/viz.js").then((loaded) => loaded.instance());
    graphviz = await viz;
  } catch (error) {
    return pictures.map(({ dot, ...rest }) => ({ ...rest, svg: null, errors: [String(error)] }));
  }
  return pictures.map(({ dot, ...rest }) => {
    const rendered = graphviz.render(dot, { format: "svg" });
    const svg = rendered.status === "success" ? rendered.output : null;
    return { ...rest, svg, errors: rendered.errors.map((e) => e.message) };
  });
}

onmessage = async ({ data }) => {
  if (data.type !== "run") return;
  if (data.session !== session) {
    session = data.session;
    module = data.module;
    output.clear();
  }
  let result;
  try {
    result = runOnce(data);
  } catch (error) {
    // A picture line that is no JSON, say: the page must still hear that the run is over.
    result = { state: "crashed", error: String(error), diverged: false, pictures: [] };
  }
  const { pictures, ...end } = result;
  postMessage({ type: "end", ...end, pictureCount: pictures.length });
  postMessage({ type: "pictures", pictures: await render(pictures) });
};
