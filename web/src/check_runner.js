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

onmessage = ({ data: { module, name, pictures, stdin, stdoutTarget, outputLimit } }) => {
  const written = { 1: 0, 2: 0 };
  const names = { 1: "stdout", 2: "stderr" };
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
        if (kept.length > 0) postMessage({ type: "output", stream: names[fd], bytes: kept.slice() });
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
