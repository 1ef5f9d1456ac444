// Compiles a learner's edited container files into a picture program, in a Worker of the page
// or under node. Only the edited files (and with a header edited, the units that include it)
// are compiled, by -cc1 directly (the driver's own -### round is skipped), against a
// precompiled header: the program's own headers with the standard ones while no header is
// edited, the standard ones alone when one is. Everything else is linked from the objects
// web/learner/build.mjs built with this same compiler. The compiler is the caller's: `runLLVM`
// of @yowasp/clang, whose compiled modules stay loaded between builds, and `load(path)`, which
// fetches a file of the site's learner/ folder.
import { concatBytes } from "../src/run/bytes.js";

const decoder = new TextDecoder();

/** A map or object of "folder/file" paths to contents as the nested tree runLLVM takes. */
export function treeOf(files) {
  const tree = {};
  for (const [path, content] of files instanceof Map ? files : Object.entries(files)) {
    const names = path.split("/");
    let dir = tree;
    for (const name of names.slice(0, -1)) dir = dir[name] ??= {};
    dir[names[names.length - 1]] = content;
  }
  return tree;
}

const ansi = /\x1b\[[0-9;]*m/g;
const diagnosticLine = /^(.+?):(\d+):(\d+): (fatal error|error|warning|note): (.*)$/;

/** The `path:line:col: severity: message` lines of clang's output, for editor markers. */
export function parseDiagnostics(text) {
  const records = [];
  for (const line of text.replace(ansi, "").split("\n")) {
    const match = diagnosticLine.exec(line);
    if (match) {
      const [, path, row, column, severity, message] = match;
      // The files lie at the root: a header found through -I/ is named /<path>.
      records.push({ path: path.replace(/^\//, ""), line: Number(row), column: Number(column), severity: severity === "fatal error" ? "error" : severity, message });
    }
  }
  return records;
}

/** Runs one command; its output and whether it succeeded, never a throw for a failed compile. */
async function run(runLLVM, args, tree) {
  const chunks = [];
  const collect = (bytes) => bytes && chunks.push(bytes.slice());
  let files;
  let ok = true;
  try {
    files = await runLLVM(args, tree, { stdout: collect, stderr: collect, decodeASCII: false });
  } catch (error) {
    if (typeof error.code !== "number") throw error;
    ok = false;
  }
  return { ok, files, output: decoder.decode(concatBytes(chunks)) };
}

const baseName = (path) => path.split("/").pop();
const isHeader = (path) => !/\.(cpp|cc|cxx)$/.test(path);

export class LearnerCompiler {
  constructor({ runLLVM, load }) {
    this.runLLVM = runLLVM;
    this.load = load;
    this.manifest = null;
    this.programs = new Map();
  }

  async getManifest() {
    this.manifest ??= JSON.parse(decoder.decode(await this.load("manifest.json")));
    return this.manifest;
  }

  /** The program's original files, its objects and its precompiled header, loaded once. */
  program(name) {
    if (!this.programs.has(name)) {
      this.programs.set(name, (async () => {
        const manifest = await this.getManifest();
        const entry = manifest.programs[name];
        if (!entry) throw new Error(`no such program to compile: ${name}`);
        const text = async (path) => decoder.decode(await this.load(`src/${path}`));
        const sources = new Map(await Promise.all(entry.files.map(async (path) => [path, await text(path)])));
        const objects = new Map(await Promise.all(entry.units.map(async (unit) => [unit.source, await this.load(unit.object)])));
        const support = await Promise.all(manifest.support.map((object) => this.load(object)));
        // A precompiled header is large: fetched with the first build that uses it.
        const loaded = new Map();
        const precompiledHeader = ({ header, file }) => {
          if (!loaded.has(file)) loaded.set(file, (async () => [decoder.decode(await this.load(header)), await this.load(file)])());
          return loaded.get(file);
        };
        return { entry, sources, objects, precompiledHeader, support };
      })());
    }
    return this.programs.get(name);
  }

  /** The original text of one of `name`'s files, as the learner starts from it. */
  async original(name, path) {
    return (await this.program(name)).sources.get(path);
  }

  /**
   * Builds `name` with `edits` ({path: text} of its editable files). Returns {ok, wasm,
   * diagnostics (clang's output, coloured), records (parseDiagnostics of it), compiled (the
   * paths compiled), precompiled (the precompiled header used), milliseconds, and of them
   * compileMs and linkMs}.
   */
  async build(name, edits = {}) {
    const started = performance.now();
    const manifest = await this.getManifest();
    const { entry, sources, objects, precompiledHeader, support } = await this.program(name);
    const edited = Object.keys(edits).filter((path) => edits[path] !== sources.get(path));
    for (const path of edited) {
      if (!entry.editable.includes(path)) throw new Error(`${path} is not one of ${name}'s editable files`);
    }
    const editedHeaders = edited.filter(isHeader);
    // An edited header reaches every unit that includes it, and makes the precompiled one stale.
    // The learner's own files first: a compile stops at the first unit that fails, since the
    // others would only repeat an edited header's errors.
    const mine = (unit) => (edited.includes(unit.source) ? 0 : entry.editable.includes(unit.source) ? 1 : 2);
    const units = entry.units
      .filter((unit) => mine(unit) === 0 || unit.includes.some((path) => editedHeaders.includes(path)))
      .sort((a, b) => mine(a) - mine(b));
    // The one with the project headers only while none of them is edited; the one with the
    // standard headers alone always fits.
    const pch = editedHeaders.length === 0 && entry.pch !== null ? entry.pch : entry.standardPch;
    const files = new Map(sources);
    for (const path of edited) files.set(path, edits[path]);
    const [header, bytes] = await precompiledHeader(pch);
    files.set(pch.header, header);
    files.set(pch.file, bytes);
    const tree = treeOf(files);

    let diagnostics = "";
    let ok = true;
    const fresh = new Map();
    for (const [index, unit] of units.entries()) {
      const output = `out/${index}.o`;
      const args = [...manifest.cc1Learner, "-include-pch", pch.file, "-main-file-name", baseName(unit.source), "-o", output, "-x", "c++", unit.source];
      const result = await run(this.runLLVM, args, tree);
      diagnostics += result.output;
      if (!result.ok) {
        ok = false;
        break;
      }
      fresh.set(unit.source, result.files.out[`${index}.o`]);
    }
    const compiled = units.slice(0, ok ? units.length : fresh.size + 1).map((unit) => unit.source);
    const compileMs = performance.now() - started;
    const done = (fields) => {
      const milliseconds = performance.now() - started;
      return { ok, diagnostics, records: parseDiagnostics(diagnostics), compiled, precompiled: pch.file, ...fields, milliseconds, compileMs, linkMs: ok ? milliseconds - compileMs : 0 };
    };
    if (!ok) return done({ wasm: null });

    const linked = {};
    const names = entry.units.map((unit, index) => {
      linked[`${index}.o`] = fresh.get(unit.source) ?? objects.get(unit.source);
      return `obj/${index}.o`;
    });
    support.forEach((bytes, index) => {
      linked[`support${index}.o`] = bytes;
      names.push(`obj/support${index}.o`);
    });
    const args = manifest.link.flatMap((arg) => (arg === "{objects}" ? names : arg === "{output}" ? "program.wasm" : arg));
    const result = await run(this.runLLVM, args, { obj: linked });
    diagnostics += result.output;
    ok = result.ok;
    return done({ wasm: ok ? result.files["program.wasm"] : null });
  }
}

/** The frames of a V8 stack that ran in WebAssembly: the function's name and its module offset. */
function wasmFrames(stack) {
  const frames = [];
  for (const line of String(stack ?? "").split("\n")) {
    const match = /^\s*at (.*?) \(?wasm:\/\/wasm\/(?:(.*)-)?[0-9a-f]+:wasm-function\[(\d+)\]:(0x[0-9a-f]+)\)?$/.exec(line);
    if (!match) continue;
    const [, name, module, index, offset] = match;
    // V8 puts the module's own name (the name section's) before the function's.
    const own = module && name.startsWith(`${module}.`) ? name.slice(module.length + 1) : name;
    frames.push({ name: own.trim(), index: Number(index), offset: Number.parseInt(offset, 16) });
  }
  return frames;
}

/** The library's own frames, which say nothing about the learner's code. */
const libraryFrame = /^(abort|__|std::|_start|\$|wasm-function)/;

/** What the learner's code did, by the error's message and the frame it stopped in. */
const causes = [
  // null_check.cpp's handler: the check in the learner's code found a null pointer.
  [/unreachable/, /^__ubsan_handle_type_mismatch/, "ein Nullzeiger wurde dereferenziert (ein Zugriff über einen Zeiger, der auf nichts zeigt)"],
  [/unreachable/, /^abort$/, "abort() wurde aufgerufen"],
  [/memory access out of bounds/, /./, "ein Zugriff auf Speicher außerhalb des Programms (ein ungültiger Zeiger)"],
  [/divide by zero|remainder by zero/, /./, "eine Ganzzahl wurde durch null geteilt"],
  [/call stack|Maximum call stack size/, /./, "der Aufrufstapel ist übergelaufen (eine Rekursion ohne Ende?)"],
];

/** The frame of the learner's code, the first one that is not the library's. */
function ownFrame(frames) {
  return frames.find((frame) => !libraryFrame.test(frame.name)) ?? frames[0];
}

/**
 * A German sentence for the error a run of a learner's program ended with: what happened and
 * in which function, and with `where` ({path, line} found for the fault, see locateFault) the
 * line.
 */
export function explainFault(error, where = null) {
  const message = String(error?.message ?? error);
  const frames = wasmFrames(error?.stack);
  const top = frames[0]?.name ?? "";
  const cause = causes.find(([text, frame]) => text.test(message) && frame.test(top))?.[2] ?? `ein Laufzeitfehler (${message})`;
  const own = ownFrame(frames);
  const place = own ? ` in der Funktion ${own.name}` : "";
  const line = where ? ` (${where.path}, Zeile ${where.line})` : "";
  return `Das Programm wurde angehalten: ${cause}${place}${line}.`;
}

/** Where in `wasm` the code section's payload starts: the origin of DWARF's code addresses. */
function codeSectionStart(wasm) {
  let at = 8;
  const leb = () => {
    let value = 0;
    let shift = 0;
    let byte;
    do {
      byte = wasm[at++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return value;
  };
  while (at < wasm.length) {
    const id = wasm[at++];
    const size = leb();
    if (id === 10) return at;
    at += size;
  }
  return null;
}

/**
 * The source line of the learner's frame of `error` in `wasm`, found by the symbolizer in the
 * line tables the learner's files are compiled with, or null.
 */
export async function locateFault(runLLVM, error, wasm) {
  const own = ownFrame(wasmFrames(error?.stack));
  const code = codeSectionStart(wasm);
  if (!own || code === null) return null;
  const address = `0x${(own.offset - code).toString(16)}`;
  const result = await run(runLLVM, ["symbolizer", "--obj=program.wasm", "--inlines", "--relative-address", address], { "program.wasm": wasm });
  // Innermost first: a line of the standard library inlined there (a header under usr/) is
  // no place for the learner to look; the first line of the program's own files is.
  const places = [...result.output.replace(/^\//gm, "").matchAll(/^(.+):(\d+):\d+$/gm)].map(([, path, line]) => ({ path, line: Number(line) }));
  return places.find(({ path, line }) => line > 0 && !path.startsWith("usr/")) ?? null;
}
