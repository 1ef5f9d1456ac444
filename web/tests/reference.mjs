// What the page's answers are checked against: the same .wasm run under node's own WASI with
// its input from a file, as at a shell with input redirected, and the session files of the
// pseudo-terminal tests.
import { execFileSync } from "node:child_process";
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { WASI } from "node:wasi";

const compiled = new Map();

/** Runs `<site>/programs/<program>.wasm` with `stdin` (a string); resolves to its stdout. */
export async function runReference(site, program, stdin) {
  const file = join(site, "programs", `${program}.wasm`);
  if (!compiled.has(file)) compiled.set(file, WebAssembly.compile(readFileSync(file)));
  const module = await compiled.get(file);
  const folder = mkdtempSync(join(tmpdir(), "lernprogramme-reference-"));
  try {
    writeFileSync(join(folder, "in"), stdin);
    const input = openSync(join(folder, "in"), "r");
    const output = openSync(join(folder, "out"), "w");
    const wasi = new WASI({ version: "preview1", args: [program], env: {}, stdin: input, stdout: output, returnOnExit: true });
    wasi.start(await WebAssembly.instantiate(module, wasi.getImportObject()));
    closeSync(input);
    closeSync(output);
    return readFileSync(join(folder, "out"), "utf8");
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

const LISTING = /^(.*), MatNr\. (-?\d+) geb\. am /;

/** The records of the listing under the last `heading` in `output`, each "Name (matNr)". */
export function listedUnder(output, heading) {
  const lines = output.split("\n");
  const start = lines.lastIndexOf(heading);
  if (start === -1) return undefined;
  const records = [];
  for (const line of lines.slice(start + 1)) {
    const match = LISTING.exec(line);
    if (!match) break;
    records.push(`${match[1]} (${match[2]})`);
  }
  return records;
}

/** The headings choices 3 and 4 write, per menu program; the stack has no choice 4. */
const LISTINGS = {
  dlistmenu: { next: "Inhalt der Liste von vorne nach hinten", prev: "Inhalt der Liste von hinten nach vorne", ask: "3\n4\n" },
  stackmenu: { next: "Inhalt des Stacks:", ask: "3\n" },
};

/**
 * The records the program lists, along next and (for the list) along prev, when choices 3
 * and 4 follow `typed`: what the picture after `typed` must show.
 */
export async function expectedRecords(site, program, typed) {
  const listing = LISTINGS[program];
  const asked = await runReference(site, program, typed + listing.ask);
  const before = await runReference(site, program, typed);
  // A listing only counts when the appended choice wrote it, not an earlier one.
  const fresh = (heading) => (count(asked, heading) > count(before, heading) ? listedUnder(asked, heading) : undefined);
  const records = { next: fresh(listing.next) };
  if (listing.prev) records.prev = fresh(listing.prev);
  return records;
}

function count(text, heading) {
  return text.split("\n").filter((line) => line === heading).length;
}

/**
 * The terminal session of `program` in the source tree `source`, read by the project's one
 * reader of the case format (check/casefile.py): the steps, each the text the program writes
 * and then what is typed (null after the last), and the whole screen as lines.
 */
export function readSession(source, program) {
  const path = join(source, program, "tests", "terminal.session");
  const reader = join(source, "check", "casefile.py");
  const { steps } = JSON.parse(execFileSync("python3", [reader, "session", path], { encoding: "utf8" }));
  const screen = steps.map((step) => step.shown + (step.typed ?? "")).join("");
  return { steps, screen: screenLines(screen) };
}

/** `text` as terminal lines, trailing empty lines dropped, as the harness reads the screen. */
export function screenLines(text) {
  const lines = text.split("\n");
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}
