// The node host's own answers, where no golden case looks: a command line it cannot use, a file
// that is no program and a picture file it cannot write end with status 2 and say why, before
// any program runs.
//
//   node --no-warnings host/run.test.mjs <bin folder>      (from build/web/npm)
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { test } from "node:test";

const host = fileURLToPath(new URL("run.mjs", import.meta.url));
const bin = process.argv[2] ?? "bin";

const refusals = [
  { name: "no program", args: [], said: /^usage: run\.mjs / },
  { name: "--fd3 without its file", args: ["--fd3"], said: /^usage: / },
  { name: "an option it does not know", args: ["--fd4", "x", join(bin, "datecalc.wasm")], said: /^usage: / },
  { name: "a program that is not there", args: [join(bin, "nothing.wasm")], said: /ENOENT.*nothing\.wasm/ },
  { name: "a file that is no WebAssembly", args: [host], said: /^run\.mjs: .*WebAssembly/ },
  {
    name: "a picture file that cannot be made",
    args: ["--fd3", join(bin, "no folder", "pictures.jsonl"), join(bin, "datecalc.wasm")],
    said: /ENOENT.*pictures\.jsonl/,
  },
];

for (const { name, args, said } of refusals) {
  test(`refused with status 2: ${name}`, () => {
    const run = spawnSync(process.execPath, ["--no-warnings", host, ...args], { input: "", encoding: "utf8" });
    assert.equal(run.status, 2, run.stderr);
    assert.match(run.stderr, said);
    assert.equal(run.stdout, "");
  });
}
