// The worker that runs one case of Prüfen at a time (case_run.js): the page posts
// { module, name, stdin, target, outputLimit } and gets { type: "output", stream, bytes }
// as the program writes, then { type: "end", status, signal, cut, seconds }. The page stops
// the worker at the time bound; the output bound stops the run here. Output is posted as it
// comes, so that a run stopped at its time bound still shows what it wrote.
import * as shim from "../../vendor/browser_wasi_shim/index.js";
import { concatBytes } from "../run/bytes.js";
import { runCase } from "./case_run.js";

// A program at a terminal writes line by line: its output goes to the page in pieces of at
// least this many bytes, or at most this many milliseconds apart.
const FLUSH_BYTES = 65536;
const FLUSH_MS = 50;

/** One stream's output, posted to the page in pieces. */
class Posted {
  constructor(stream) {
    this.stream = stream;
    this.chunks = [];
    this.size = 0;
    this.flushed = performance.now();
  }

  /** Keeps a copy of `bytes` to post; posts what is kept once it is large or old enough. */
  push(bytes) {
    this.chunks.push(bytes.slice());
    this.size += bytes.length;
    if (this.size >= FLUSH_BYTES || performance.now() - this.flushed >= FLUSH_MS) this.flush();
  }

  /** Posts what is kept, as one piece. */
  flush() {
    this.flushed = performance.now();
    if (this.size === 0) return;
    const bytes = concatBytes(this.chunks);
    this.chunks = [];
    this.size = 0;
    postMessage({ type: "output", stream: this.stream, bytes }, [bytes.buffer]);
  }
}

onmessage = ({ data }) => {
  const posted = { stdout: new Posted("stdout"), stderr: new Posted("stderr") };
  const started = performance.now();
  const end = runCase(shim, data.module, data, (stream, bytes) => posted[stream].push(bytes));
  const seconds = (performance.now() - started) / 1000;
  posted.stdout.flush();
  posted.stderr.flush();
  postMessage({ type: "end", ...end, seconds });
};
