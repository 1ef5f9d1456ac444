// One run of one of Prüfen's cases, as the checker makes it: the program once on the case's
// whole input, its standard output and error kept apart, each bounded by the checker's output
// limit, standard output where the case's "stdout" header sends it.
import { TRAP_STATUS, runWasi } from "../run/wasi_host.js";

/** Ends the run from inside fd_write when a stream went past the output bound. */
class OutputCut extends Error {}

/** What a write to each device a case may name gives, as a WASI errno name. */
const DEVICE_ERRNOS = { "/dev/full": "ERRNO_NOSPC" };

/**
 * Where standard output goes for a case whose header names `target`, given the checker's
 * `devices` and `plainName` (the source of its pattern of a file name in the run's folder):
 * "pipe" (null: the report compares it), "file" (a file of the run's own, which nothing
 * compares), or a device's errno name. An Error for a target the checker would refuse.
 */
export function stdoutTarget(target, { devices, plainName }) {
  if (target === null || target === undefined) return { to: "pipe" };
  if (devices.includes(target)) {
    if (!Object.hasOwn(DEVICE_ERRNOS, target)) throw new Error(`stdout: ${target} is a device the page cannot give`);
    return { to: "device", errno: DEVICE_ERRNOS[target] };
  }
  if (new RegExp(`^(?:${plainName})$`).test(target) && !target.includes("..")) return { to: "file" };
  throw new Error(`stdout: ${JSON.stringify(target)} names no file of the run`);
}

/**
 * Runs `module` once for a case: `name` its program's name, `stdin` its input (a Uint8Array),
 * `target` what stdoutTarget made of its header, `outputLimit` the bytes each stream may hold.
 * `post(stream, bytes)` gets the output as it comes ("stdout", "stderr"); returns how the run
 * ended as the checker's host module reads it: { status, signal, cut }. `shim` is
 * @bjorn3/browser_wasi_shim.
 */
export function runCase(shim, module, { name, stdin, target, outputLimit }, post) {
  const streams = { 1: "stdout", 2: "stderr" };
  const written = { 1: 0, 2: 0 };
  let cut = null;
  let end;
  try {
    end = runWasi(shim, module, {
      args: [name],
      input: stdin,
      complete: true,
      write(fd, bytes) {
        if (fd === 1 && target.to === "device") return shim.wasi[target.errno];
        // The file is the run's own and is never read: its bytes are taken and dropped.
        if (fd === 1 && target.to === "file") return shim.wasi.ERRNO_SUCCESS;
        const room = outputLimit - written[fd];
        const kept = bytes.subarray(0, Math.max(room, 0));
        if (kept.length > 0) post(streams[fd], kept);
        written[fd] += kept.length;
        if (bytes.length > room) {
          cut = streams[fd];
          throw new OutputCut();
        }
        return shim.wasi.ERRNO_SUCCESS;
      },
    });
  } catch (error) {
    end = { state: "crashed", error: String(error) };
  }
  if (cut) return { status: null, signal: null, cut };
  if (end.state === "ended") return { status: end.exitStatus, signal: null, cut: null };
  // A trap ends the run as the golden cases' node host ends it: its status, the error on
  // standard error.
  post("stderr", new TextEncoder().encode(`${name}: ${end.error}\n`));
  return { status: TRAP_STATUS, signal: null, cut: null };
}
