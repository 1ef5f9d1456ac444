// Runs a wasm32-wasi program under node's built-in WASI, with this process's standard input,
// output and error as the program's, no file system and no environment, and exits with the
// program's exit status. The web build's golden cases run each program through it:
//
//   node --no-warnings testing/wasi_run.mjs [--fd3 <file>] [--arg <word>]... <program>.wasm
//        [<argument>...]
//
// --fd3 <file>: what the program writes to descriptor 3 goes to <file> (created or emptied),
// as the page gives a picture program its picture channel. Without it descriptor 3 does not
// exist for the program. --arg <word>: an argument for the program, put before those after
// the program's name (so that a wrapper command can carry one).
import { closeSync, openSync, readFileSync, writeSync } from "node:fs";
import { WASI } from "node:wasi";

// The global process, never an import of node:process: importing it reads every property,
// process.stdin and process.stdout among them, and that turns descriptors 0 and 1 non-blocking.
// The program would then find a pipe that is not yet written as read failure and a full one as
// write failure.
const { argv, exit } = process;

const kFd3 = 3;
const kBadDescriptor = 8; // WASI errno EBADF

function parseArguments(words) {
    const options = { fd3: null, program: null, args: [] };
    let rest = words;
    while (rest.length >= 2 && (rest[0] === "--fd3" || rest[0] === "--arg")) {
        if (rest[0] === "--fd3") {
            options.fd3 = rest[1];
        } else {
            options.args.push(rest[1]);
        }
        rest = rest.slice(2);
    }
    if (rest.length === 0 || rest[0].startsWith("--")) {
        console.error("usage: wasi_run.mjs [--fd3 <file>] [--arg <word>]... <program>.wasm " +
                      "[<argument>...]");
        exit(2);
    }
    options.program = rest[0];
    options.args.push(...rest.slice(1));
    return options;
}

// Descriptor 3 as a file of the host: fd_write on it copies the program's buffers there, and
// every other call on descriptor 3 still finds no such descriptor.
function withFd3(imports, file, memory) {
    const fdWrite = imports.fd_write;
    imports.fd_write = (fd, iovs, iovsLen, written) => {
        if (fd !== kFd3) {
            return fdWrite(fd, iovs, iovsLen, written);
        }
        if (file === null) {
            return kBadDescriptor;
        }
        const view = new DataView(memory().buffer);
        let total = 0;
        for (let i = 0; i < iovsLen; ++i) {
            const base = view.getUint32(iovs + 8 * i, true);
            const length = view.getUint32(iovs + 8 * i + 4, true);
            total += writeSync(file, new Uint8Array(memory().buffer, base, length));
        }
        view.setUint32(written, total, true);
        return 0;
    };
    return imports;
}

const options = parseArguments(argv.slice(2));
// Standard output goes straight to descriptor 1, whatever it is: a pipe, a file, /dev/full.
const wasi = new WASI({
    version: "preview1",
    args: [options.program, ...options.args],
    env: {},
    returnOnExit: true,
});
const fd3 = options.fd3 === null ? null : openSync(options.fd3, "w");
let instance = null;
const imports = withFd3({ ...wasi.getImportObject().wasi_snapshot_preview1 }, fd3,
                        () => instance.exports.memory);
const module = await WebAssembly.compile(readFileSync(options.program));
instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: imports });
const status = wasi.start(instance);
if (fd3 !== null) {
    closeSync(fd3);
}
exit(status);
