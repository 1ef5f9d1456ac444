// ReplayedOutput: a rerun repeats the run before byte for byte; only what lies beyond it is new
// to the page, and a rerun that says something else is flagged.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ReplayedOutput } from "../../src/run/replayed_output.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** One run of `output`: `writes` in turn; returns the text each write hands on. */
function run(output, writes) {
  output.reset();
  const shown = writes.map((piece) => decoder.decode(output.write(encoder.encode(piece))));
  output.finish();
  return shown;
}

test("the first run's bytes are all new; a rerun hands on only what lies beyond it", () => {
  const output = new ReplayedOutput();
  assert.deepEqual(run(output, ["Name: ", "Anna\n"]), ["Name: ", "Anna\n"]);
  // Written in other pieces, one of them across the end of the run before.
  assert.deepEqual(run(output, ["Na", "me: Anna", "\nDatum: "]), ["", "", "Datum: "]);
  assert.equal(output.diverged, false);
  assert.deepEqual(run(output, ["Name: Anna\nDatum: 1.1.2000\n"]), ["1.1.2000\n"]);
});

const divergences = [
  { why: "a byte of the repeated part differs", before: ["abc\n"], after: ["abX\n", "more"], diverged: true, shown: ["", "more"] },
  { why: "the repeated part is the same", before: ["abc\n"], after: ["abc\n", "more"], diverged: false, shown: ["", "more"] },
  { why: "the difference lies in a later write", before: ["ab", "cd"], after: ["ab", "cX", "e"], diverged: true, shown: ["", "", "e"] },
];
for (const { why, before, after, diverged, shown } of divergences) {
  test(`diverged when ${why}: ${diverged}`, () => {
    const output = new ReplayedOutput();
    run(output, before);
    assert.deepEqual(run(output, after), shown);
    assert.equal(output.diverged, diverged);
  });
}

test("a run that wrote less than the one before does not shorten what the next must repeat", () => {
  const output = new ReplayedOutput();
  run(output, ["one two three"]);
  // Stopped early (waiting for input sooner, say): its output is a prefix.
  assert.deepEqual(run(output, ["one"]), [""]);
  assert.deepEqual(run(output, ["one two three four"]), [" four"]);
});

test("beyond counts what a run wrote past the run before, over any size", () => {
  const output = new ReplayedOutput();
  const big = "x".repeat(10000);
  run(output, [big]);
  output.reset();
  output.write(encoder.encode(big));
  assert.equal(output.beyond, 0);
  const tail = output.write(encoder.encode("y".repeat(5000)));
  assert.equal(tail.length, 5000);
  assert.equal(output.beyond, 5000);
  output.finish();
  assert.equal(output.previous.length, 15000);
});

test("clear forgets the run before: the next run is all new", () => {
  const output = new ReplayedOutput();
  run(output, ["abc"]);
  output.clear();
  assert.deepEqual(run(output, ["abc"]), ["abc"]);
});
