// Puts what Prüfen's pruefen.js (web/src/pruefen/) loads into the site: the checker's library
// (the files CMake names, relative to check/, kept at those paths) and each program's cases
// (<program>/tests/*.case, *.session and their blocks *.txt, the files the checker reads), and
// files.json, which lists them.
//
//   node web/pruefen/gather.mjs <site>/pruefen <source root> --library <file>... --programs <program>...
//
// The folder is made afresh, so a case deleted in the sources is gone from the site too.
import { copyFileSync, mkdirSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

// pruefen.js takes these names into paths of Pyodide's file system: nothing that climbs.
const PLAIN_NAME = /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/;
const USAGE = "usage: node gather.mjs <site>/pruefen <source root> --library <file>... --programs <program>...";

function plain(name, what) {
  if (!PLAIN_NAME.test(name)) throw new Error(`${what} ${JSON.stringify(name)}: not a plain file name`);
  return name;
}

/** Copies each of `paths` (relative, "/" between plain names) from `from` to the same place below `to`. */
function copyAll(from, to, paths) {
  for (const path of paths) {
    const target = join(to, path);
    mkdirSync(dirname(target), { recursive: true });
    copyFileSync(join(from, path), target);
  }
  return paths;
}

/** The words after each of the options `--library` and `--programs`. */
function lists(words) {
  const found = { "--library": [], "--programs": [] };
  let into = null;
  for (const word of words) {
    if (Object.hasOwn(found, word)) into = found[word];
    else if (into) into.push(word);
    else return null;
  }
  return found;
}

function main([target, root, ...rest]) {
  const given = lists(rest);
  if (!target || !root || !given || given["--library"].length === 0 || given["--programs"].length === 0) {
    console.error(USAGE);
    return 2;
  }
  rmSync(target, { recursive: true, force: true });
  mkdirSync(target, { recursive: true });
  const library = [...given["--library"]].sort();
  for (const path of library) path.split("/").forEach((part) => plain(part, "library file"));
  const python = copyAll(join(root, "check"), join(target, "python"), library);
  const cases = {};
  for (const program of given["--programs"]) {
    const folder = join(root, plain(program, "program"), "tests");
    const names = readdirSync(folder)
      .filter((name) => /\.(case|session|txt)$/.test(name))
      .sort()
      .map((name) => plain(name, `${program}'s case file`));
    cases[program] = copyAll(folder, join(target, "cases", program), names);
  }
  writeFileSync(join(target, "files.json"), `${JSON.stringify({ python, cases }, null, 2)}\n`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
