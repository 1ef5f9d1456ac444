// The one WebAssembly host of the programs: runs a compiled wasm32-wasi module once on
// @bjorn3/browser_wasi_shim with this input, these descriptors and this bound, and says how the
// run ended. The page's program worker (program_worker.js), Prüfen's case worker
// (pruefen/case_worker.js) and the node command the golden cases run through (web/host/run.mjs)
// all call it, so the golden cases test the page's own I/O. Its callers hand in the shim: the
// page imports its copy in the site, node the npm package.
//
// The descriptors: 0 is standard input, read from `input`; 1 and 2 are a terminal (a character
// device) whose bytes go to `write`; 3, for a picture program only, is a write-only channel to
// `write` too. There is no file system and no environment.

/**
 * The exit status a run that trapped ends with where a status is wanted (a case's run, the node
 * host's process): what an uncaught error ends node with. The trap's text goes to standard error.
 */
export const TRAP_STATUS = 1;

/** Thrown out of fd_read to end a run that waits for input nobody has typed yet. */
class WaitingForInput extends Error {}

/**
 * Descriptor 3 of a picture program, its bytes handled by the host's fd_write. wasi-libc asks
 * every descriptor from 3 on for a preopened directory at start-up and stops at the first
 * ERRNO_BADF; any other answer aborts the program, so this one says BADF: no file system.
 */
function pictureChannel(shim) {
  const channel = new shim.ConsoleStdout(() => {});
  channel.fd_prestat_get = () => ({ ret: shim.wasi.ERRNO_BADF, prestat: null });
  return channel;
}

/**
 * fd_read for standard input as a whole, in place of the shim's: fills the buffers from
 * `input` in turn (wasi-libc passes two at once, the first possibly empty). A read that asks
 * for bytes and would get none is the end of the input when the input is `complete` (a file's
 * end, the user's Ctrl-D); otherwise it ends the run, which then waits for more input.
 */
function stdinReader(shim, layer, fallback, input, complete) {
  let position = 0;
  return (fd, iovsPtr, iovsLen, nreadPtr) => {
    if (fd !== 0) return fallback(fd, iovsPtr, iovsLen, nreadPtr);
    const memory = layer.inst.exports.memory.buffer;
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
    return shim.wasi.ERRNO_SUCCESS;
  };
}

/**
 * fd_write for descriptors 1 to 3, in place of the shim's, which copies every buffer and
 * builds objects for it: a menu program flushes each line, some ten thousand writes per run
 * at a thousand typed lines. Here each buffer is handed to `write` where it lies in memory;
 * `write` answers with a WASI errno, and the first buffer it refuses ends the call.
 */
function outputWriter(shim, layer, fallback, descriptors, write) {
  let memory = null;
  let view = null;
  let bytes = null;
  return (fd, iovsPtr, iovsLen, nwrittenPtr) => {
    if (!descriptors.includes(fd)) return fallback(fd, iovsPtr, iovsLen, nwrittenPtr);
    if (memory !== layer.inst.exports.memory.buffer) {
      memory = layer.inst.exports.memory.buffer;
      view = new DataView(memory);
      bytes = new Uint8Array(memory);
    }
    let written = 0;
    for (let i = 0; i < iovsLen; i++) {
      const buf = view.getUint32(iovsPtr + 8 * i, true);
      const len = view.getUint32(iovsPtr + 8 * i + 4, true);
      const errno = write(fd, bytes.subarray(buf, buf + len));
      if (errno !== shim.wasi.ERRNO_SUCCESS) {
        view.setUint32(nwrittenPtr, written, true);
        return errno;
      }
      written += len;
    }
    view.setUint32(nwrittenPtr, written, true);
    return shim.wasi.ERRNO_SUCCESS;
  };
}

/**
 * Runs `module` (a WebAssembly.Module) once and returns how it ended:
 * { state: "ended", exitStatus }, { state: "waiting" } when it read beyond an input that is
 * not complete, or { state: "crashed", error, stack } when it trapped.
 *
 *   args      the program's arguments, its name first
 *   input     its standard input, a Uint8Array
 *   complete  the bound of the input: true, a read past it finds the end of the input; false,
 *             the run stops there
 *   pictures  true: the program has descriptor 3
 *   write     (fd, bytes) => WASI errno, for descriptors 1, 2 and (with pictures) 3; `bytes`
 *             is a view of the program's memory, valid during the call only
 */
export function runWasi(shim, module, { args, input, complete, pictures = false, write }) {
  // Standard output and error are a terminal: a character device, written by outputWriter.
  const terminal = new shim.ConsoleStdout(() => {});
  const fds = [undefined, terminal, terminal];
  if (pictures) fds.push(pictureChannel(shim));
  // The shim logs every call to the console unless told not to.
  const layer = new shim.WASI(args, [], fds, { debug: false });
  const imports = layer.wasiImport;
  imports.fd_read = stdinReader(shim, layer, imports.fd_read, input, complete);
  imports.fd_write = outputWriter(shim, layer, imports.fd_write, pictures ? [1, 2, 3] : [1, 2], write);
  try {
    const exitStatus = layer.start(new WebAssembly.Instance(module, { wasi_snapshot_preview1: imports }));
    return { state: "ended", exitStatus };
  } catch (error) {
    if (error instanceof WaitingForInput) return { state: "waiting" };
    // The stack names the functions a trap stopped in: the page tells a learner where.
    return { state: "crashed", error: String(error), stack: error?.stack ?? null };
  }
}
