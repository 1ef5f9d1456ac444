// Puts what pruefen.js loads into the site: itself and its Worker (worker.js), the checker's
// modules (check/*.py) and each program's cases (<program>/tests/*.case, *.session and their
// blocks *.txt, the files the checker reads), and files.json, which lists them.
//
//   node web/pruefen/gather.mjs <site>/pruefen <source root> <program>...
//
// The folder is made afresh, so a case deleted in the sources is gone from the site too.
import { copyFileSync, mkdirSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

// pruefen.js takes these names into a path of Pyodide's file system: nothing that climbs.
const PLAIN_NAME = /^[A-Za-z0-9_][A-Za-z0-9_.-]*$/;

function plain(name, what) {
  if (!PLAIN_NAME.test(name)) throw new Error(`${what} ${JSON.stringify(name)}: not a plain file name`);
  return name;
}

function copyAll(from, to, names) {
  mkdirSync(to, { recursive: true });
  for (const name of names) copyFileSync(join(from, name), join(to, name));
  return names;
}

function main([target, root, ...programs]) {
  if (!target || !root || programs.length === 0) {
    console.error("usage: node gather.mjs <site>/pruefen <source root> <program>...");
    return 2;
  }
  rmSync(target, { recursive: true, force: true });
  mkdirSync(target, { recursive: true });
  for (const name of ["pruefen.js", "worker.js"]) copyFileSync(join(here, name), join(target, name));
  const check = join(root, "check");
  const modules = readdirSync(check)
    .filter((name) => name.endsWith(".py"))
    .sort()
    .map((name) => plain(name, "module"));
  const python = copyAll(check, join(target, "python"), modules);
  const cases = {};
  for (const program of programs) {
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
