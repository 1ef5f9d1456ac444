// The worker that runs one case of Prüfen: the program once on the case's whole input, its
// standard output and error kept apart, as the checker's runs keep them. The page stops the
// worker at the time bound; the output bound stops the run here. Output is posted as it comes,
// so that a run stopped at its time bound still shows what it wrote.
import * as shim from "../vendor/browser_wasi_shim/index.js";
import { runWasi } from "./wasi_host.js";

// A picture program skips every picture before this step: it draws none, as a plain build does.
const NO_PICTURES = "999999999";

/** Ends the run from inside fd_write when a stream went past the output bound. */
class OutputCut extends Error {}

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

  push(bytes) {
    this.chunks.push(bytes.slice());
    this.size += bytes.length;
    if (this.size >= FLUSH_BYTES || performance.now() - this.flushed >= FLUSH_MS) this.flush();
  }

  flush() {
    this.flushed = performance.now();
    if (this.size === 0) return;
    const bytes = new Uint8Array(this.size);
    let at = 0;
    for (const chunk of this.chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    this.chunks = [];
    this.size = 0;
    postMessage({ type: "output", stream: this.stream, bytes }, [bytes.buffer]);
  }
}

onmessage = ({ data: { module, name, pictures, stdin, stdoutTarget, outputLimit } }) => {
  const written = { 1: 0, 2: 0 };
  const names = { 1: "stdout", 2: "stderr" };
  const posted = { 1: new Posted("stdout"), 2: new Posted("stderr") };
  let cut = null;
  const started = performance.now();
  let end;
  try {
    end = runWasi(shim, module, {
      args: pictures ? [name, NO_PICTURES] : [name],
      input: stdin,
      complete: true,
      pictures,
      write(fd, bytes) {
        if (fd === 3) return shim.wasi.ERRNO_SUCCESS;
        // The one target a case names for standard output is a full disk.
        if (fd === 1 && stdoutTarget === "/dev/full") return shim.wasi.ERRNO_NOSPC;
        const room = outputLimit - written[fd];
        const kept = bytes.subarray(0, Math.max(room, 0));
        if (kept.length > 0) posted[fd].push(kept);
        written[fd] += kept.length;
        if (bytes.length > room) {
          cut = names[fd];
          throw new OutputCut();
        }
        return shim.wasi.ERRNO_SUCCESS;
      },
    });
  } catch (error) {
    end = { state: "crashed", error: String(error) };
  }
  const seconds = (performance.now() - started) / 1000;
  posted[1].flush();
  posted[2].flush();
  if (cut) postMessage({ type: "end", status: null, signal: null, cut, seconds });
  else if (end.state === "ended") postMessage({ type: "end", status: end.exitStatus, signal: null, cut: null, seconds });
  else {
    // A trap ends the run as the golden cases' node host ends it: status 1, the error on
    // standard error.
    const text = new TextEncoder().encode(`${name}: ${end.error}\n`);
    postMessage({ type: "output", stream: "stderr", bytes: text });
    postMessage({ type: "end", status: 1, signal: null, cut: null, seconds });
  }
};
