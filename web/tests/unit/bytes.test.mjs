// concatBytes: pieces of a stream as one array, a copy that owns its bytes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { concatBytes } from "../../src/run/bytes.js";

const bytes = (...values) => new Uint8Array(values);

test("concatBytes joins pieces in order, empty ones included", () => {
  assert.deepEqual(concatBytes([bytes(1, 2), bytes(), bytes(3), bytes(4, 5, 6)]), bytes(1, 2, 3, 4, 5, 6));
  assert.deepEqual(concatBytes([]), bytes());
});

test("concatBytes copies: the pieces may change afterwards, views of a larger buffer too", () => {
  const buffer = bytes(9, 1, 2, 9, 3, 9);
  const pieces = [buffer.subarray(1, 3), buffer.subarray(4, 5)];
  const joined = concatBytes(pieces);
  buffer.fill(0);
  assert.deepEqual(joined, bytes(1, 2, 3));
  assert.equal(joined.buffer.byteLength, 3, "a buffer of its own, no larger than its bytes");
});
