// Runs a wasm32-wasi program in node through the page's own host (src/run/wasi_host.js), with this
// process's standard input, output and error as the program's, and exits with the program's
// exit status. The web build's golden cases run each program through it:
//
//   node --no-warnings <build>/npm/host/run.mjs [--fd3 <file>] [--arg <word>]... <program>.wasm
//        [<argument>...]
//
// --fd3 <file>: the program has descriptor 3, as the page gives a picture program its picture
// channel, and what it writes there goes to <file> (created or emptied). Without it descriptor 3
// does not exist for the program. --arg <word>: an argument for the program, put before those
// after the program's name (so that a wrapper command can carry one).
//
// Standard input is read to its end before the program starts (the page, too, runs a program
// on input that is there already). The descriptors are written with blocking writes, each one
// until all its bytes are out: a pipe that is full, or that its reader drains slowly, is waited
// for, and one that is non-blocking (a parent may have made it so) is retried.
import { closeSync, openSync, readFileSync, readSync, writeSync } from "node:fs";
import * as shim from "@bjorn3/browser_wasi_shim";
import { TRAP_STATUS, runWasi } from "../src/run/wasi_host.js";

// The global process, never an import of node:process, nor process.stdin, stdout or stderr:
// creating those streams turns descriptors 0, 1 and 2 non-blocking, for this process and for
// every other that shares them.
const { argv, exit } = process;

const USAGE = "usage: run.mjs [--fd3 <file>] [--arg <word>]... <program>.wasm [<argument>...]";
const { wasi } = shim;
const ERRNOS = { ENOSPC: wasi.ERRNO_NOSPC, EPIPE: wasi.ERRNO_PIPE, EBADF: wasi.ERRNO_BADF, EFBIG: wasi.ERRNO_FBIG };

function parseArguments(words) {
  const options = { fd3: null, args: [] };
  let rest = words;
  while (rest.length >= 2 && (rest[0] === "--fd3" || rest[0] === "--arg")) {
    if (rest[0] === "--fd3") options.fd3 = rest[1];
    else options.args.push(rest[1]);
    rest = rest.slice(2);
  }
  if (rest.length === 0 || rest[0].startsWith("--")) return null;
  return { ...options, program: rest[0], args: [...options.args, ...rest.slice(1)] };
}

/** Waits a few milliseconds without a busy loop: a descriptor said EAGAIN. */
function pause() {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 2);
}

/** Writes all of `bytes` to `fd`; returns a WASI errno. */
function writeAll(fd, bytes) {
  let done = 0;
  while (done < bytes.length) {
    try {
      done += writeSync(fd, bytes, done, bytes.length - done);
    } catch (error) {
      if (error.code === "EAGAIN") pause();
      else if (error.code !== "EINTR") return ERRNOS[error.code] ?? wasi.ERRNO_IO;
    }
  }
  return wasi.ERRNO_SUCCESS;
}

/** Standard input to its end; none at all when descriptor 0 is closed. */
function readInput() {
  const parts = [];
  for (;;) {
    const part = new Uint8Array(65536);
    let count;
    try {
      count = readSync(0, part, 0, part.length, null);
    } catch (error) {
      if (error.code === "EAGAIN") {
        pause();
        continue;
      }
      if (error.code === "EINTR") continue;
      if (error.code === "EBADF") break;
      throw error;
    }
    if (count === 0) break;
    parts.push(part.subarray(0, count));
  }
  return Buffer.concat(parts);
}

function main(words) {
  const options = parseArguments(words);
  if (options === null) {
    writeAll(2, new TextEncoder().encode(`${USAGE}\n`));
    return 2;
  }
  let module;
  let fd3 = null;
  try {
    module = new WebAssembly.Module(readFileSync(options.program));
    if (options.fd3 !== null) fd3 = openSync(options.fd3, "w");
  } catch (error) {
    writeAll(2, new TextEncoder().encode(`run.mjs: ${error.message}\n`));
    return 2;
  }
  const end = runWasi(shim, module, {
    args: [options.program, ...options.args],
    input: readInput(),
    complete: true,
    pictures: fd3 !== null,
    write: (fd, data) => writeAll(fd === 3 ? fd3 : fd, data),
  });
  if (fd3 !== null) closeSync(fd3);
  if (end.state === "ended") return end.exitStatus;
  writeAll(2, new TextEncoder().encode(`run.mjs: ${options.program}: ${end.error}\n`));
  return TRAP_STATUS;
}

exit(main(argv.slice(2)));
