// Builds what the page needs to compile a learner's own container code: with the compiler the
// page itself runs (the pinned @yowasp/clang, here under node), every translation unit of each
// picture program as a wasm32-wasip1 object, a precompiled header per program for the files a
// learner edits, the project files those compiles read, and manifest.json, which tells
// compile.js what to compile, with which -cc1 arguments, and what to link.
//
//   node web/learner/build.mjs <config.json> <node_modules folder> <output folder>
//
// config.json is written by web/learner/CMakeLists.txt: the source root, the compile flags of
// the picture programs and of a learner's files, and per program its editable files and its
// translation units. Objects shared by two programs are compiled once, each against one
// precompiled header of all the units' standard headers (the objects come out byte for byte as
// without it).
import { availableParallelism } from "node:os";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { Worker, isMainThread, parentPort, workerData } from "node:worker_threads";
import { pathToFileURL } from "node:url";
import { treeOf } from "./compile.js";

/** clang's -### lines as argument lists: each quoted word unquoted. */
function driverLines(text) {
  return text
    .split("\n")
    .filter((line) => line.startsWith(' "'))
    .map((line) => Array.from(line.matchAll(/ "((?:[^"\\]|\\.)*)"/g), (m) => m[1].replace(/\\(.)/g, "$1")));
}

/**
 * What the driver runs for a compile with `flags` and with `learnerFlags` added, and for a
 * link: the -cc1 arguments without the unit's own (main file name, output, input), and
 * wasm-ld's with {objects} and {output} where those go.
 */
async function driverCommands(runLLVM, flags, learnerFlags) {
  const driver = async (args) => {
    const chunks = [];
    const collect = (bytes) => bytes && chunks.push(Buffer.from(bytes));
    // The driver looks for the input files, so they are there, empty.
    try {
      await runLLVM(["clang++", "-###", "--target=wasm32-wasip1", ...args], { "unit.cpp": "", "a.o": "" }, { stdout: collect, stderr: collect, fetchProgress: () => {} });
    } catch (error) {
      throw new Error(`${Buffer.concat(chunks).toString()}${error.message}`);
    }
    const lines = driverLines(Buffer.concat(chunks).toString());
    if (lines.length !== 1) throw new Error(`clang++ -### ${args.join(" ")} ran ${lines.length} commands`);
    return lines[0].filter((arg, index) => index > 0 || arg !== "");
  };
  const cc1 = async (extra) => {
    const args = await driver([...flags, ...extra, "-c", "unit.cpp", "-o", "unit.o"]);
    const tail = args.slice(-5).join(" ");
    if (tail !== "-o unit.o -x c++ unit.cpp") throw new Error(`unexpected end of the -cc1 line: ${tail}`);
    const name = args.indexOf("-main-file-name");
    return args.slice(0, -5).filter((_, index) => index !== name && index !== name + 1);
  };
  const link = (await driver(["a.o", "-o", "a.wasm"])).map((arg) => (arg === "a.o" ? "{objects}" : arg === "a.wasm" ? "{output}" : arg));
  return { cc1: await cc1([]), cc1Learner: await cc1(learnerFlags), link };
}

/**
 * The project files `path` includes, directly or through another: quoted includes, looked for
 * beside the includer, then from the root. `read(path)` gives a file's text or null.
 */
function projectIncludes(path, read) {
  const found = [];
  const visit = (file) => {
    const text = read(file);
    for (const [, name] of (text ?? "").matchAll(/^\s*#\s*include\s*"([^"]+)"/gm)) {
      const beside = [...file.split("/").slice(0, -1), name].join("/");
      const target = read(beside) !== null ? beside : name;
      if (read(target) === null) throw new Error(`${file} includes "${name}", which is neither beside it nor under the root`);
      if (!found.includes(target)) {
        found.push(target);
        visit(target);
      }
    }
  };
  visit(path);
  return found;
}

/**
 * The text of a precompiled header for `files`: the standard headers they include, and with
 * `own` the project headers among them too, after those.
 */
function pchHeaderText(files, sources, own) {
  const headers = own ? files.filter((path) => !/\.cpp$/.test(path)) : [];
  const system = new Set();
  for (const path of files) {
    for (const [, name] of sources.get(path).matchAll(/^\s*#\s*include\s*<([^>]+)>/gm)) system.add(name);
  }
  const lines = [...[...system].sort().map((name) => `#include <${name}>`), ...headers.map((path) => `#include "${path}"`)];
  return { text: `${lines.join("\n")}\n`, headers };
}

/** A worker: runs the -cc1 commands it is sent, each on the file tree it was given. */
async function serveCompiles() {
  const { runLLVM } = await import(workerData.bundle);
  parentPort.on("message", async ({ id, args, tree, output }) => {
    const messages = [];
    const collect = (bytes) => bytes && messages.push(Buffer.from(bytes));
    try {
      const files = await runLLVM(args, tree, { stdout: collect, stderr: collect, decodeASCII: false, fetchProgress: () => {} });
      parentPort.postMessage({ id, bytes: output.split("/").reduce((dir, name) => dir[name], files) });
    } catch (error) {
      parentPort.postMessage({ id, error: `${Buffer.concat(messages).toString()}${error.message}` });
    }
  });
}

/** A pool of compiler workers, each with the compiler loaded once. */
class Pool {
  constructor(bundle, size) {
    this.workers = Array.from({ length: size }, () => new Worker(new URL(import.meta.url), { workerData: { bundle } }));
    this.idle = [...this.workers];
    this.queue = [];
    this.pending = new Map();
    this.next = 0;
    for (const worker of this.workers) {
      worker.on("message", ({ id, bytes, error }) => {
        const { resolve, reject } = this.pending.get(id);
        this.pending.delete(id);
        this.idle.push(worker);
        this.drain();
        if (error === undefined) resolve(bytes);
        else reject(new Error(error));
      });
    }
  }

  /** The bytes of `output` after running `args` on `tree`. */
  run(args, tree, output) {
    return new Promise((resolve, reject) => {
      const id = this.next++;
      this.pending.set(id, { resolve, reject });
      this.queue.push({ id, args, tree, output });
      this.drain();
    });
  }

  drain() {
    while (this.idle.length > 0 && this.queue.length > 0) this.idle.pop().postMessage(this.queue.shift());
  }

  close() {
    for (const worker of this.workers) worker.terminate();
  }
}

function write(file, bytes) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, bytes);
}

async function main([configFile, modules, out]) {
  if (!configFile || !modules || !out) {
    console.error("usage: node build.mjs <config.json> <node_modules folder> <output folder>");
    return 2;
  }
  const config = JSON.parse(readFileSync(configFile, "utf8"));
  // The folder is this script's alone: nothing of an earlier build stays behind in the site.
  rmSync(out, { recursive: true, force: true });
  const bundle = pathToFileURL(join(modules, "@yowasp/clang/gen/bundle.js")).href;
  const { runLLVM, version } = await import(bundle);
  const read = (path) => readFileSync(join(config.root, path), "utf8");

  // Every project file a compile reads: the units and the headers they include, found the way
  // the compiler finds quoted includes (beside the includer, then from the root).
  const sources = new Map();
  const unitIncludes = new Map();
  for (const program of config.programs) {
    for (const path of [...program.units, ...program.editable]) {
      unitIncludes.set(path, projectIncludes(path, (p) => {
        if (!sources.has(p)) {
          try {
            sources.set(p, read(p));
          } catch {
            return null;
          }
        }
        return sources.get(p);
      }));
    }
  }
  for (const path of config.support) sources.set(path, read(path));
  for (const path of unitIncludes.keys()) if (!sources.has(path)) sources.set(path, read(path));

  const commands = await driverCommands(runLLVM, config.flags, config.learnerFlags);
  const pool = new Pool(bundle, Math.max(1, Math.min(availableParallelism(), Number(process.env.LEARNER_JOBS) || 4)));
  const started = performance.now();
  const tree = treeOf(sources);
  const objects = new Map();
  // Every unit's standard headers are parsed once, into a precompiled header built with the
  // objects' own options, against which each unit compiles: most of a unit's time is libc++'s
  // headers. It is the build's alone; the page never loads it.
  const allUnits = [...new Set([...config.programs.flatMap((program) => program.units), ...config.support])];
  const objectsHeader = pchHeaderText([...new Set([...allUnits, ...allUnits.flatMap((path) => unitIncludes.get(path) ?? [])])], sources, false).text;
  const objectsPch = pool
    .run([...commands.cc1.map((a) => (a === "-emit-obj" ? "-emit-pch" : a)), "-o", "out.pch", "-x", "c++-header", "pch/objects.h"], { ...tree, pch: { "objects.h": objectsHeader } }, "out.pch")
    .then((bytes) => ({ ...tree, pch: { "objects.h": objectsHeader, "objects.pch": bytes } }));
  const compileUnit = (path) => {
    if (!objects.has(path)) {
      const object = `objects/${path}.o`;
      const args = [...commands.cc1, "-include-pch", "pch/objects.pch", "-main-file-name", path.split("/").pop(), "-o", "unit.o", "-x", "c++", path];
      objects.set(
        path,
        objectsPch
          .then((withPch) => pool.run(args, withPch, "unit.o"))
          .then((bytes) => write(join(out, object), bytes))
          .then(() => object),
      );
    }
    return objects.get(path);
  };

  const manifest = { compiler: version, cc1: commands.cc1, cc1Learner: commands.cc1Learner, link: commands.link, programs: {} };
  const work = [];
  const standard = new Map();
  for (const program of config.programs) {
    // The learner's files are compiled with cc1Learner: a header must be built with the same
    // options, or clang refuses it.
    const precompile = (name, text) => {
      const header = `pch/${name}.h`;
      const file = `pch/${name}.pch`;
      write(join(out, header), text);
      const args = [...commands.cc1Learner.map((a) => (a === "-emit-obj" ? "-emit-pch" : a)), "-o", "out.pch", "-x", "c++-header", header];
      work.push(pool.run(args, { ...tree, pch: { [`${name}.h`]: text } }, "out.pch").then((bytes) => write(join(out, file), bytes)));
      return { header, file };
    };
    // With no header edited: the standard headers the editable files reach and the project
    // headers. A program whose editable files are all headers never has that case.
    const reach = [...new Set([...program.editable, ...program.editable.flatMap((path) => unitIncludes.get(path))])];
    let pch = null;
    if (program.editable.some((path) => /\.cpp$/.test(path))) {
      const { text, headers } = pchHeaderText(reach, sources, true);
      pch = { ...precompile(program.name, text), headers };
    }
    // With a header edited: the standard headers of every unit, which no edit changes.
    const all = [...new Set([...program.units, ...program.units.flatMap((path) => unitIncludes.get(path))])];
    // Programs whose units include the same standard headers share that one.
    const standardText = pchHeaderText(all, sources, false).text;
    if (!standard.has(standardText)) standard.set(standardText, precompile(`standard-${standard.size + 1}`, standardText));
    const standardPch = standard.get(standardText);
    const units = program.units.map((path) => ({ source: path, includes: unitIncludes.get(path) }));
    work.push(...program.units.map(compileUnit));
    manifest.programs[program.name] = {
      module: program.module,
      editable: program.editable,
      units,
      pch,
      standardPch,
      files: [...new Set([...all, ...reach])].sort(),
    };
  }
  // Linked into every build a learner makes, whatever they edited.
  const support = config.support.map(compileUnit);
  try {
    await Promise.all(work);
    manifest.support = await Promise.all(support);
    for (const program of Object.values(manifest.programs)) {
      for (const unit of program.units) unit.object = await objects.get(unit.source);
    }
  } finally {
    pool.close();
  }
  for (const [path, text] of sources) write(join(out, "src", path), text);
  write(join(out, "manifest.json"), `${JSON.stringify(manifest, null, 1)}\n`);
  const headers = Object.values(manifest.programs).filter((program) => program.pch !== null).length + standard.size;
  console.log(`learner: ${objects.size} objects and ${headers} precompiled headers in ${((performance.now() - started) / 1000).toFixed(1)} s`);
  return 0;
}

if (isMainThread) {
  main(process.argv.slice(2)).then(
    (status) => (process.exitCode = status),
    (error) => {
      console.error(error.message);
      process.exitCode = 1;
    },
  );
} else {
  serveCompiles();
}
