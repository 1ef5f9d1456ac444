// The worker that runs a program: one run per message, with everything typed so far as its
// standard input. A program blocks on reading; a page cannot. So a run that asks for input
// beyond what was typed is stopped there, and the next Enter runs the program afresh with one
// line more. The programs are deterministic, so each run repeats the previous one's output
// byte for byte before it goes on; only what lies beyond that is sent to the page.
import { WASI, ConsoleStdout, wasi } from "../vendor/browser_wasi_shim/index.js";

/** Thrown out of fd_read to end a run that waits for input nobody has typed yet. */
class WaitingForInput extends Error {}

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
    const total = this.pending.reduce((sum, part) => sum + part.length, 0);
    const bytes = new Uint8Array(total);
    let offset = 0;
    for (const part of this.pending) {
      bytes.set(part, offset);
      offset += part.length;
    }
    this.pending = [];
    postMessage({ type: "output", bytes }, [bytes.buffer]);
  }
}

/**
 * Descriptor 3 of a picture program: collects its JSON lines. wasi-libc asks every
 * descriptor from 3 on for a preopened directory at start-up and stops at the first
 * ERRNO_BADF; any other answer aborts the program, so this one says BADF: no file system.
 */
class PictureSink extends ConsoleStdout {
  constructor() {
    const chunks = [];
    super((bytes) => chunks.push(bytes.slice()));
    this.chunks = chunks;
  }

  fd_prestat_get() {
    return { ret: wasi.ERRNO_BADF, prestat: null };
  }

  /** The picture objects written so far, one per line. */
  pictures() {
    const text = new TextDecoder().decode(concat(this.chunks));
    return text
      .split("\n")
      .filter((line) => line.trim() !== "")
      .map((line) => JSON.parse(line));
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

/**
 * fd_read for standard input as a whole, in place of the shim's: fills the buffers from
 * `input` in turn (wasi-libc passes two at once, the first possibly empty). A read that asks
 * for bytes and would get none either ends the input (`complete`, the user pressed Ctrl-D)
 * or ends the run.
 */
function stdinReader(wasiLayer, fallback, input, complete) {
  let position = 0;
  return (fd, iovsPtr, iovsLen, nreadPtr) => {
    if (fd !== 0) return fallback(fd, iovsPtr, iovsLen, nreadPtr);
    const memory = wasiLayer.inst.exports.memory.buffer;
    const view = new DataView(memory);
    const bytes = new Uint8Array(memory);
    let asked = 0;
    let nread = 0;
    for (let i = 0; i < iovsLen; i++) {
      const buf = view.getUint32(iovsPtr + 8 * i, true);
      const len = view.getUint32(iovsPtr + 8 * i + 4, true);
      const count = Math.min(len, input.length - position);
      bytes.set(input.subarray(position, position + count), buf);
      position += count;
      asked += len;
      nread += count;
      if (count < len) break;
    }
    if (nread === 0 && asked > 0 && !complete) throw new WaitingForInput();
    view.setUint32(nreadPtr, nread, true);
    return wasi.ERRNO_SUCCESS;
  };
}

/**
 * fd_write for standard output and error, in place of the shim's, which copies every buffer
 * and builds objects for it: a menu program flushes each line, some ten thousand writes per
 * run at a thousand typed lines. Here each buffer is looked at where it lies in memory.
 */
function outputWriter(wasiLayer, fallback) {
  let memory = null;
  let view = null;
  let bytes = null;
  return (fd, iovsPtr, iovsLen, nwrittenPtr) => {
    if (fd !== 1 && fd !== 2) return fallback(fd, iovsPtr, iovsLen, nwrittenPtr);
    if (memory !== wasiLayer.inst.exports.memory.buffer) {
      memory = wasiLayer.inst.exports.memory.buffer;
      view = new DataView(memory);
      bytes = new Uint8Array(memory);
    }
    let written = 0;
    for (let i = 0; i < iovsLen; i++) {
      const buf = view.getUint32(iovsPtr + 8 * i, true);
      const len = view.getUint32(iovsPtr + 8 * i + 4, true);
      stream.push(output.write(bytes.subarray(buf, buf + len)));
      written += len;
    }
    view.setUint32(nwrittenPtr, written, true);
    return wasi.ERRNO_SUCCESS;
  };
}

const output = new ReplayedOutput();
const stream = new OutputStream();
let session = null;
let module = null;
// Graphviz is large; it loads beside the first run instead of before it.
const viz = import("../vendor/viz/viz.js").then((module) => module.instance());

/** Runs `module` once; returns how the run ended and the pictures it wrote. */
function runOnce(message) {
  const { program, input, complete, picturesHeld } = message;
  // Standard output and error are a terminal: a character device, written by outputWriter.
  const toPage = new ConsoleStdout(() => {});
  const sink = picturesHeld === null ? undefined : new PictureSink();
  const args = picturesHeld === null ? [program] : [program, String(picturesHeld)];
  const fds = [undefined, toPage, toPage];
  if (sink) fds.push(sink);
  const wasiLayer = new WASI(args, [], fds);
  const imports = wasiLayer.wasiImport;
  imports.fd_read = stdinReader(wasiLayer, imports.fd_read, input, complete);
  imports.fd_write = outputWriter(wasiLayer, imports.fd_write);
  output.reset();
  let end;
  try {
    const exitStatus = wasiLayer.start(new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports }));
    end = { state: "ended", exitStatus };
  } catch (error) {
    if (error instanceof WaitingForInput) end = { state: "waiting" };
    else end = { state: "crashed", error: String(error) };
  }
  stream.flush();
  output.finish();
  const pictures = sink ? sink.pictures().filter((p) => p.step >= picturesHeld) : [];
  return { ...end, diverged: output.diverged, pictures };
}

/** Each picture with its DOT rendered to SVG, or with the errors that stopped Graphviz. */
async function render(pictures) {
  if (pictures.length === 0) return [];
  let graphviz;
  try {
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
  const started = performance.now();
  let result;
  try {
    result = runOnce(data);
  } catch (error) {
    // A picture line that is no JSON, say: the page must still hear that the run is over.
    result = { state: "crashed", error: String(error), diverged: false, pictures: [] };
  }
  const { pictures, ...end } = result;
  postMessage({ type: "end", ...end, runMs: performance.now() - started, pictureCount: pictures.length });
  postMessage({ type: "pictures", pictures: await render(pictures) });
};
