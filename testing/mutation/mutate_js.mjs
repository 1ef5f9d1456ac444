// A textual mutation run over the page's scripts: each mutant changes one place of one file
// (an operator, a boolean, a number by one, a statement line taken out), is put into a copy
// of the built site, and runs against the tests that cover its file. A mutant no test fails
// on is a change of behaviour nobody would notice, or an equivalent one; the run lists them.
//
//   node testing/mutation/mutate_js.mjs [--build build/web] [--seed 1] [--count 150]
//        [--jobs 6] [--files web/src/run/a.js,...] [--only ID,...] [--list] [--coverage] [--json FILE]
//
// --coverage prints the tests that cover each file and runs nothing.
//
// The build is a configured and built web preset; its tests are read from CTest, their
// commands rewritten to point at the copy. Each mutant's tests run one after the other, the
// quickest first, up to the first that fails; each has a time bound of a few times its own
// time on the unchanged build, and a mutant that makes one hang counts as found by it.
import { spawn, spawnSync } from "node:child_process";
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, unlinkSync, writeFileSync } from "node:fs";
import { join, relative, resolve } from "node:path";

const SOURCE = resolve(new URL("../..", import.meta.url).pathname);

// Which browser tests drive each folder of web/src (its top level is ""): every browser test
// loads the whole page, so this names those that drive the folder's part of it. A file is
// covered by its folder's tests, and by every node test whose scripts import it (the golden
// cases through the node host, the unit tests, Prüfen's judge): those are found from the
// imports, not listed. A folder added to web/src needs a line here; the run says so.
const FOLDER_TESTS = {
  "": /^browser\.(programs|keyboard|replay|lineedit|failures|source|timeline|comfort|viewports|learner_page|pruefen_page)$/,
  run: /^browser\.(programs|sessions|input|lineedit|replay|timeline|failures|keyboard)$/,
  learner: /^browser\.learner_page$/,
  pictures: /^browser\.(timeline|sessions|viewports|comfort|replay|failures)$/,
  pruefen: /^browser\.(pruefen|pruefen_page)$/,
  // The panel follows the session's first prompt and the timeline's step.
  source: /^browser\.(source|learner_page)$/,
};

/** The folder of web/src a file of it lies in: "run" for web/src/run/session.js, "" for the top. */
function folderOf(file) {
  const parts = relative(join(SOURCE, "web/src"), join(SOURCE, file)).split("/");
  return parts.length > 1 ? parts[0] : "";
}

/** The .js files of web/src and its folders, as paths from the root. */
function pageScripts(folder = "web/src") {
  return readdirSync(join(SOURCE, folder), { withFileTypes: true })
    .sort((a, b) => a.name.localeCompare(b.name))
    .flatMap((entry) => {
      const path = `${folder}/${entry.name}`;
      if (entry.isDirectory()) return pageScripts(path);
      return entry.name.endsWith(".js") ? [path] : [];
    });
}

/** The scripts of web/ that `file` (a path from the root) imports, directly or not, itself included. */
function importClosure(file, seen = new Set()) {
  if (seen.has(file) || !existsSync(join(SOURCE, file))) return seen;
  seen.add(file);
  const text = readFileSync(join(SOURCE, file), "utf8");
  for (const [, target] of text.matchAll(/(?:\bfrom\s*|\bimport\s*\(\s*)["'](\.{1,2}\/[^"']+)["']/g)) {
    importClosure(relative(SOURCE, resolve(join(SOURCE, file), "..", target)), seen);
  }
  return seen;
}

/**
 * The source file of web/ a word of a test's command names: a script copied beside the npm
 * packages (<build>/npm/X is web/X), one of the site (<build>/site/src/X is web/src/X), or one
 * of the sources; null for any other word.
 */
function scriptOf(build, word) {
  const path = word.replace(/^--[\w-]+=/, "");
  if (!/\.m?js$/.test(path)) return null;
  for (const [from, to] of [[join(build, "npm"), "web"], [join(build, "site", "src"), "web/src"], [join(SOURCE, "web"), "web"]]) {
    if (path.startsWith(`${from}/`)) return `${to}/${path.slice(from.length + 1)}`;
  }
  return null;
}

/** Each test's covered files of web/src: its folder's browser tests, and the node tests by their imports. */
function coverage(build, tests, files) {
  const imported = new Map();
  for (const [name, test] of tests) {
    if (name.startsWith("browser.")) continue;
    const scripts = test.command.map((word) => scriptOf(build, word)).filter(Boolean);
    imported.set(name, new Set(scripts.flatMap((script) => [...importClosure(script)])));
  }
  return (file) =>
    [...tests.keys()].filter((name) => (name.startsWith("browser.") ? FOLDER_TESTS[folderOf(file)]?.test(name) : imported.get(name).has(file)));
}

function parseArguments(words) {
  const options = { build: "build/web", seed: 1, count: 150, jobs: 6, files: null, only: null, list: false, coverage: false, json: null };
  for (let i = 0; i < words.length; i++) {
    const [name, value] = [words[i], words[i + 1]];
    const take = () => {
      if (value === undefined) usage(`${name} needs a value`);
      i++;
      return value;
    };
    if (name === "--build") options.build = take();
    else if (name === "--seed") options.seed = Number(take());
    else if (name === "--count") options.count = Number(take());
    else if (name === "--jobs") options.jobs = Number(take());
    else if (name === "--files") options.files = take().split(",");
    else if (name === "--only") options.only = take().split(",");
    else if (name === "--json") options.json = take();
    else if (name === "--list") options.list = true;
    else if (name === "--coverage") options.coverage = true;
    else usage(`unknown argument ${name}`);
  }
  for (const key of ["seed", "count", "jobs"]) {
    if (!Number.isInteger(options[key]) || options[key] < (key === "seed" ? 0 : 1)) usage(`--${key} takes a whole number`);
  }
  options.build = resolve(options.build);
  options.files ??= pageScripts();
  return options;
}

function usage(message) {
  console.error(`mutate_js.mjs: ${message}`);
  console.error("usage: mutate_js.mjs [--build DIR] [--seed N] [--count N] [--jobs N] [--files F,...] [--only ID,...] [--list] [--coverage] [--json FILE]");
  process.exit(2);
}

/**
 * For each character of `text`, whether it is code: not inside a comment, a string, a
 * template literal or a regular expression literal. Good enough for the page's own style.
 */
function codeMask(text) {
  const code = new Uint8Array(text.length);
  let i = 0;
  let last = "";
  while (i < text.length) {
    const c = text[i];
    const next = text[i + 1];
    if (c === "/" && next === "/") {
      while (i < text.length && text[i] !== "\n") i++;
    } else if (c === "/" && next === "*") {
      const end = text.indexOf("*/", i + 2);
      i = end === -1 ? text.length : end + 2;
    } else if (c === '"' || c === "'" || c === "`") {
      i++;
      while (i < text.length && text[i] !== c) i += text[i] === "\\" ? 2 : 1;
      i++;
      last = c;
    } else if (c === "/" && (last === "" || "(,=:[!&|?{};".includes(last) || /\breturn$/.test(text.slice(Math.max(0, i - 7), i).trimEnd()))) {
      i++;
      let inClass = false;
      while (i < text.length && (inClass || text[i] !== "/") && text[i] !== "\n") {
        if (text[i] === "\\") i++;
        else if (text[i] === "[") inClass = true;
        else if (text[i] === "]") inClass = false;
        i++;
      }
      i++;
      while (/[a-z]/.test(text[i] ?? "")) i++;
      last = "/";
    } else {
      code[i] = 1;
      if (!/\s/.test(c)) last = c;
      i++;
    }
  }
  return code;
}

// Each operator: a pattern over one line, what it becomes, and its name.
const OPERATORS = [
  [/===/g, "!==", "=== to !=="],
  [/!==/g, "===", "!== to ==="],
  [/&&/g, "||", "&& to ||"],
  [/\|\|/g, "&&", "|| to &&"],
  [/(?<![<=!>])<(?![<=])/g, "<=", "< to <="],
  [/<=/g, "<", "<= to <"],
  [/(?<![=>-])>(?![>=])/g, ">=", "> to >="],
  [/>=/g, ">", ">= to >"],
  [/(?<![+])\+(?![+=])/g, "-", "+ to -"],
  [/(?<![-])-(?![-=>])/g, "+", "- to +"],
  [/\+=/g, "-=", "+= to -="],
  [/\+\+/g, "--", "++ to --"],
  [/--/g, "++", "-- to ++"],
  [/(?<![*/])\*(?![*/=])/g, "/", "* to /"],
  [/\btrue\b/g, "false", "true to false"],
  [/\bfalse\b/g, "true", "false to true"],
  [/!(?=[\w(.])/g, "", "! removed"],
];

/** Every mutant of `file`: { id, file, line, before, after, what }. */
function mutantsOf(file) {
  const text = readFileSync(join(SOURCE, file), "utf8");
  const mask = codeMask(text);
  const lines = text.split("\n");
  const mutants = [];
  let offset = 0;
  let previousEnd = "{";
  for (const [index, line] of lines.entries()) {
    const isCode = (from, length) => {
      for (let k = from; k < from + length; k++) if (!mask[offset + k]) return false;
      return length > 0;
    };
    const add = (column, length, replacement, what) => {
      const after = line.slice(0, column) + replacement + line.slice(column + length);
      mutants.push({ id: `${relative(join(SOURCE, "web/src"), join(SOURCE, file))}:${index + 1}:${column + 1}:${mutants.length}`, file, line: index + 1, before: line, after, what });
    };
    const trimmed = line.trim();
    if (!/^(import|export \{)/.test(trimmed)) {
      for (const [pattern, replacement, what] of OPERATORS) {
        for (const match of line.matchAll(pattern)) {
          if (isCode(match.index, match[0].length)) add(match.index, match[0].length, replacement, what);
        }
      }
      for (const match of line.matchAll(/(?<![\w.$])\d+(?:\.\d+)?(?![\w.])/g)) {
        if (!isCode(match.index, match[0].length)) continue;
        const value = Number(match[0]);
        add(match.index, match[0].length, String(value + 1), `${value} to ${value + 1}`);
        if (value > 0) add(match.index, match[0].length, String(value - 1), `${value} to ${value - 1}`);
      }
      // A whole statement on its own line, begun on it: taken out.
      const balanced = ["()", "[]", "{}"].every(([open, close]) => line.split(open).length === line.split(close).length);
      const starts = ";{}".includes(previousEnd) || previousEnd === "";
      if (starts && balanced && trimmed.endsWith(";") && isCode(line.indexOf(trimmed), 1) && !/^(const|let|var|return|import|export|\})\b/.test(trimmed)) {
        mutants.push({ id: `${relative(join(SOURCE, "web/src"), join(SOURCE, file))}:${index + 1}:0:${mutants.length}`, file, line: index + 1, before: line, after: "", what: "statement removed" });
      }
    }
    const codeChars = [...line].filter((_, k) => mask[offset + k]).join("").trim();
    if (codeChars !== "") previousEnd = codeChars.at(-1);
    offset += line.length + 1;
  }
  return mutants;
}

/** A seeded shuffle (mulberry32), so that a seed names the same sample of the same sources. */
function shuffled(items, seed) {
  let state = seed >>> 0;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const copy = [...items];
  for (let i = copy.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [copy[i], copy[j]] = [copy[j], copy[i]];
  }
  return copy;
}

/** The build's tests from CTest: name → { command, env, cwd }. */
function ctestTests(build) {
  const listed = spawnSync("ctest", ["--test-dir", build, "--show-only=json-v1"], { encoding: "utf8", maxBuffer: 1 << 26 });
  if (listed.status !== 0) throw new Error(`ctest could not list the tests of ${build}: ${listed.stderr}`);
  const tests = new Map();
  for (const test of JSON.parse(listed.stdout).tests) {
    const property = (name) => test.properties?.find((p) => p.name === name)?.value;
    const env = Object.fromEntries((property("ENVIRONMENT") ?? []).map((pair) => [pair.slice(0, pair.indexOf("=")), pair.slice(pair.indexOf("=") + 1)]));
    tests.set(test.name, { command: test.command, env, cwd: property("WORKING_DIRECTORY") ?? build, skip: Number(property("SKIP_RETURN_CODE") ?? -1) });
  }
  return tests;
}

/**
 * A copy of the site and of the node scripts for one mutant: the site's files hard links but
 * the mutated one, the npm folder's scripts copied, its packages hard links too.
 */
function sandbox(build, mutant) {
  // Inside the build: the checker's sandbox, which the golden cases run in, sees it.
  mkdirSync(join(build, "mutants"), { recursive: true });
  const folder = mkdtempSync(join(build, "mutants", "mutant-"));
  const site = join(folder, "site");
  const npm = join(folder, "npm");
  spawnSync("cp", ["-al", join(build, "site"), site]);
  mkdirSync(npm);
  for (const entry of readdirSync(join(build, "npm"))) {
    // The golden cases' sandbox shows the host's own folder only: its packages must be in it.
    if (entry === "node_modules") spawnSync("cp", ["-al", join(build, "npm", entry), join(npm, entry)]);
    else cpSync(join(build, "npm", entry), join(npm, entry), { recursive: true });
  }
  if (mutant) {
    const text = readFileSync(join(SOURCE, mutant.file), "utf8").split("\n");
    text[mutant.line - 1] = mutant.after;
    const relativePath = relative(join(SOURCE, "web"), join(SOURCE, mutant.file));
    for (const target of [join(site, relativePath), join(npm, relativePath)]) {
      if (!existsSync(target)) continue;
      // A hard link shares the build's file: it is replaced, never written through.
      unlinkSync(target);
      writeFileSync(target, text.join("\n"));
    }
  }
  return { folder, rewrite: (word) => word.replaceAll(join(build, "site"), site).replaceAll(join(build, "npm"), npm) };
}

/** Runs one test in `box`; resolves to { passed, seconds, how }. */
function runTest(test, box, bound) {
  const started = performance.now();
  const [program, ...args] = test.command.map(box.rewrite);
  const env = { ...process.env };
  for (const [key, value] of Object.entries(test.env)) env[key] = box.rewrite(value);
  return new Promise((done) => {
    const child = spawn(program, args, { cwd: test.cwd, env, detached: true, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    const keep = (chunk) => (output = (output + chunk).slice(-4000));
    child.stdout.on("data", keep);
    child.stderr.on("data", keep);
    let timedOut = false;
    const timer = setTimeout(() => {
      timedOut = true;
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        // Gone already.
      }
    }, bound * 1000);
    child.on("close", (status) => {
      clearTimeout(timer);
      // Whatever it started (Chromium) goes with it.
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        // Nothing left.
      }
      const seconds = (performance.now() - started) / 1000;
      const passed = !timedOut && (status === 0 || status === test.skip);
      done({ passed, seconds, how: timedOut ? `no end within ${Math.round(bound)} s` : `exit status ${status}`, output });
    });
  });
}

async function pool(items, jobs, work) {
  const results = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: Math.min(jobs, items.length) }, async () => {
      while (next < items.length) {
        const index = next++;
        results[index] = await work(items[index], index);
      }
    }),
  );
  return results;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const unmapped = [...new Set(options.files.map(folderOf))].filter((folder) => !Object.hasOwn(FOLDER_TESTS, folder));
  if (unmapped.length > 0) usage(`no browser tests named for web/src/${unmapped.join(", web/src/")} in FOLDER_TESTS`);
  const all = options.files.flatMap(mutantsOf);
  const sample = options.only ? all.filter((mutant) => options.only.includes(mutant.id)) : shuffled(all, options.seed).slice(0, options.count);
  console.log(`${all.length} mutants in ${options.files.length} files; ${sample.length} taken (seed ${options.seed})`);
  if (options.list) {
    for (const mutant of sample) console.log(`${mutant.id}  ${mutant.what}\n  - ${mutant.before.trim()}\n  + ${mutant.after.trim()}`);
    return;
  }
  const tests = ctestTests(options.build);
  const covering = coverage(options.build, tests, options.files);
  if (options.coverage) {
    for (const file of options.files) console.log(`${file}: ${covering(file).join(" ") || "no test"}`);
    return;
  }
  const uncovered = options.files.filter((file) => covering(file).length === 0);
  if (uncovered.length > 0) console.log(`no test covers ${uncovered.join(", ")}: their mutants are counted apart`);
  const needed = [...new Set(sample.flatMap((mutant) => covering(mutant.file)))];

  // The unchanged build first: each test must pass on it, and its time sets its bound.
  console.log(`${needed.length} tests on the unchanged build …`);
  const box = sandbox(options.build, null);
  const baseline = new Map();
  await pool(needed, options.jobs, async (name) => {
    const result = await runTest(tests.get(name), box, 900);
    if (result.passed) baseline.set(name, result.seconds);
    else console.log(`left out: ${name} fails on the unchanged build (${result.how})\n${result.output}`);
  });
  rmSync(box.folder, { recursive: true, force: true });

  let done = 0;
  const results = await pool(sample, options.jobs, async (mutant) => {
    const names = covering(mutant.file)
      .filter((name) => baseline.has(name))
      .sort((a, b) => baseline.get(a) - baseline.get(b));
    const box = sandbox(options.build, mutant);
    let killedBy = null;
    try {
      for (const name of names) {
        const result = await runTest(tests.get(name), box, 3 * baseline.get(name) + 30);
        if (!result.passed) {
          killedBy = `${name} (${result.how})`;
          break;
        }
      }
    } finally {
      rmSync(box.folder, { recursive: true, force: true });
    }
    done++;
    console.log(`[${done}/${sample.length}] ${mutant.id} ${mutant.what}: ${names.length === 0 ? "no covering test" : killedBy ? `killed by ${killedBy}` : "SURVIVED"}`);
    return { ...mutant, tests: names.length, killedBy };
  });

  const covered = results.filter((result) => result.tests > 0);
  const killed = covered.filter((result) => result.killedBy);
  const survivors = covered.filter((result) => !result.killedBy);
  console.log(`\nscore: ${killed.length} of ${covered.length} mutants killed (${((100 * killed.length) / Math.max(1, covered.length)).toFixed(1)} %)`);
  if (covered.length < results.length) console.log(`${results.length - covered.length} mutants in files no test covers`);
  for (const survivor of survivors) {
    console.log(`survived ${survivor.id} ${survivor.what}\n  - ${survivor.before.trim()}\n  + ${survivor.after.trim()}`);
  }
  if (options.json) writeFileSync(options.json, JSON.stringify({ seed: options.seed, results }, null, 1));
}

await main();
