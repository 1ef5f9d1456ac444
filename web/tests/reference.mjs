// What the page's answers are checked against: the program's plain .wasm (the one without
// pictures) run whole on its input by the node host, as the web build's golden cases run it, and
// the case and session files, read by the checker's casefile module, the one reader of their format.
import { execFileSync, spawnSync } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

/** The source tree: CTest names it; by hand, the folder the tests are run from. */
export const source = process.env.LERNPROGRAMME_SOURCE ?? process.cwd();

const host = join(dirname(fileURLToPath(import.meta.url)), "..", "host", "run.mjs");
/** The command the web build's golden cases run a .wasm through: node and the page's host. */
export const GOLDEN_HOST = [process.execPath, "--no-warnings", host];

/** The folder of the built programs: CTest names it; by hand, bin/ beside the site. */
function programsFolder(site) {
  return process.env.LERNPROGRAMME_BIN ?? join(site, "..", "bin");
}

/** Runs `<bin>/<program>.wasm` with `stdin` (a string); returns its stdout. */
export function runReference(site, program, stdin) {
  const file = join(programsFolder(site), `${program}.wasm`);
  const run = spawnSync(process.execPath, ["--no-warnings", host, file], { input: stdin, encoding: "utf8" });
  if (run.error) throw run.error;
  if (run.status === 2) throw new Error(run.stderr);
  return run.stdout;
}

/** `file` (a case or session file under the source tree) as the checker's casefile module reads it. */
function readCaseFile(kind, file) {
  const run = ["-m", "lernprogramme_check.casefile", kind, join(source, file)];
  return JSON.parse(execFileSync("python3", run, { cwd: join(source, "check"), encoding: "utf8" }));
}

/** Golden case `name` of `program`: its sections (stdin, stdout, stderr) and status. */
export function readCase(program, name) {
  return readCaseFile("case", join(program, "tests", `${name}.case`));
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
 * The terminal session of `program`: the steps, each the text the program writes and then
 * what is typed (null after the last), and the whole screen as lines.
 */
export function readSession(program) {
  const { steps } = readCaseFile("session", join(program, "tests", "terminal.session"));
  const screen = steps.map((step) => step.shown + (step.typed ?? "")).join("");
  return { steps, screen: screenLines(screen) };
}

/** `line` as a terminal shows it: each tab moves on to the next multiple of 8 columns. */
export function expandTabs(line) {
  let shown = "";
  for (const char of line) shown += char === "\t" ? " ".repeat(8 - (shown.length % 8)) : char;
  return shown;
}

/** `text` as terminal lines, trailing empty lines dropped, as the harness reads the screen. */
export function screenLines(text) {
  const lines = text.split("\n");
  while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}
