// A wrong program for the test of Prüfen: runs a command (a program of the web build behind its
// wrapper) on this process's standard input, then writes what it wrote with one of a learner's
// mistakes, so that both checkers judge the same wrong runs.
//
//   node mutant.mjs <mistake> <command>...
//
// Mistakes: byte (one letter of standard output in upper case), crlf (line ends as \r\n),
// stderr (standard output written to standard error), status (exit status 3, or 0 where the
// program failed), hang (never ends), crash (killed by SIGSEGV), latin1 (umlauts in Latin-1).
import { spawnSync } from "node:child_process";
import { writeSync } from "node:fs";

const [mistake, command, ...args] = process.argv.slice(2);

function upperLetterAfterMiddle(data) {
  const out = Buffer.from(data);
  for (let i = Math.floor(out.length / 2); i < out.length; i++) {
    if (out[i] >= 0x61 && out[i] <= 0x7a) {
      out[i] -= 0x20;
      break;
    }
  }
  return out;
}

const changes = {
  byte: (run) => ({ ...run, stdout: upperLetterAfterMiddle(run.stdout) }),
  crlf: (run) => ({ ...run, stdout: Buffer.from(run.stdout.toString("latin1").replaceAll("\n", "\r\n"), "latin1") }),
  stderr: (run) => ({ ...run, stdout: Buffer.alloc(0), stderr: Buffer.concat([run.stdout, run.stderr]) }),
  status: (run) => ({ ...run, status: run.status === 0 ? 3 : 0 }),
  hang: (run) => ({ ...run, hang: true }),
  crash: (run) => ({ ...run, crash: true }),
  latin1: (run) => ({ ...run, stdout: Buffer.from(run.stdout.toString("utf8"), "latin1") }),
};

if (!Object.hasOwn(changes, mistake) || !command) {
  console.error(`usage: node mutant.mjs ${Object.keys(changes).join("|")} <command>...`);
  process.exit(2);
}
const child = spawnSync(command, args, { stdio: ["inherit", "pipe", "pipe"], maxBuffer: 1 << 26 });
const run = changes[mistake]({ stdout: child.stdout, stderr: child.stderr, status: child.status ?? 1 });
function writeAll(fd, data) {
  for (let done = 0; done < data.length; ) done += writeSync(fd, data, done);
}

writeAll(1, run.stdout);
writeAll(2, run.stderr);
if (run.crash) process.kill(process.pid, "SIGSEGV");
if (run.hang) setInterval(() => {}, 1000);
else process.exitCode = run.status;
