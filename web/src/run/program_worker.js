// The worker that runs a program for the terminal: one run per message, with everything typed
// so far as its standard input. A program blocks on reading; a page cannot. So a run that asks
// for input beyond what was typed is stopped there, and the next Enter runs the program afresh
// with one line more. Only what a run writes beyond the run before it goes to the page
// (replayed_output.js).
//
//   { type: "run", session, module (first run of a session only), program, input, complete,
//     picturesHeld (null for a program without pictures), outputLimit (null: none) }
//   → { type: "output", bytes }..., { type: "end", state, exitStatus, error, stack, bound,
//     diverged, pictureCount }, { type: "pictures", pictures }
import * as shim from "../../vendor/browser_wasi_shim/index.js";
import { concatBytes } from "./bytes.js";
import { ReplayedOutput } from "./replayed_output.js";
import { runWasi } from "./wasi_host.js";

/** Output goes to the page in pieces at most this many milliseconds apart. */
const FLUSH_MS = 8;

/** Collects what the page has not been shown yet and posts it, coalesced by time. */
class OutputStream {
  constructor() {
    this.pending = [];
    this.lastFlush = performance.now();
  }

  /** Keeps a copy of `bytes` to post; posts what is kept once FLUSH_MS have gone by. */
  push(bytes) {
    if (bytes.length === 0) return;
    this.pending.push(bytes.slice());
    if (performance.now() - this.lastFlush >= FLUSH_MS) this.flush();
  }

  /** Posts what is kept, as one piece. */
  flush() {
    this.lastFlush = performance.now();
    if (this.pending.length === 0) return;
    const bytes = concatBytes(this.pending);
    this.pending = [];
    postMessage({ type: "output", bytes }, [bytes.buffer]);
  }
}

const output = new ReplayedOutput();
const stream = new OutputStream();
let session = null;
let module = null;
// Graphviz is large: it loads with the first picture, so a program that draws none never loads it.
let viz = null;

/** The JSON lines a picture program wrote to descriptor 3 (pictures/PictureStream.h), as objects. */
function picturesIn(chunks) {
  return new TextDecoder()
    .decode(concatBytes(chunks))
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => JSON.parse(line));
}

/** Thrown out of a write once a run wrote more than it may: it ends the run there. */
class TooMuchOutput extends Error {}

/**
 * Runs `module` once; returns how the run ended and the pictures it wrote, those the page lacks
 * (the program skips the first `picturesHeld` itself). With `outputLimit` a run that writes
 * more bytes than that beyond what the previous run wrote is stopped (state "crashed", bound
 * "output"): a learner's loop that prints for ever would fill the page.
 */
function runOnce({ program, input, complete, picturesHeld, outputLimit = null }) {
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
        if (outputLimit !== null && output.beyond + bytes.length > outputLimit) {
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
  return { ...end, ...bound, diverged: output.diverged, pictures: picturesIn(chunks) };
}

/** Each picture with its DOT rendered to SVG, or with the errors that stopped Graphviz. */
async function render(pictures) {
  if (pictures.length === 0) return [];
  let graphviz;
  try {
    viz ??= import("../../vendor/viz/viz.js").then((loaded) => loaded.instance());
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
