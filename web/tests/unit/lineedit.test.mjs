// keysOf: what the terminal reports, split into the keys the line editor acts on and the text
// it inserts; every escape sequence it does not know is dropped whole, never typed.
import assert from "node:assert/strict";
import { test } from "node:test";
import { keysOf } from "../../src/run/lineedit.js";

const keys = (data) => [...keysOf(data)];
const key = (name) => ({ key: name });
const text = (typed) => ({ text: typed });

const cases = [
  { why: "plain text is one piece", data: "abc äö 漢", want: [text("abc äö 漢")] },
  { why: "Enter as CR or LF, Backspace as DEL or BS", data: "a\rb\nc\x7fd\be", want: [text("a"), key("enter"), text("b"), key("enter"), text("c"), key("backspace"), text("d"), key("backspace"), text("e")] },
  { why: "Ctrl-C, Ctrl-D, Ctrl-A and Ctrl-E", data: "\x03\x04\x01\x05", want: [key("interrupt"), key("end-of-input"), key("home"), key("end")] },
  { why: "cursor keys in CSI form", data: "\x1b[D\x1b[C\x1b[A\x1b[B\x1b[H\x1b[F", want: ["left", "right", "up", "down", "home", "end"].map(key) },
  { why: "cursor keys in SS3 form (application mode)", data: "\x1bOD\x1bOC\x1bOH\x1bOF", want: ["left", "right", "home", "end"].map(key) },
  { why: "Home, End and Delete as tilde sequences", data: "\x1b[1~\x1b[7~\x1b[4~\x1b[8~\x1b[3~", want: ["home", "home", "end", "end", "delete"].map(key) },
  { why: "a modified cursor key counts as the plain one", data: "\x1b[1;5D\x1b[1;2C\x1b[3;5~", want: ["left", "right", "delete"].map(key) },
  { why: "unknown sequences are dropped whole, the text around them kept", data: "a\x1b[5~b\x1b[6~\x1bOPc\x1b[200~d\x1bxe", want: [text("abcde")] },
  { why: "a tab is text, other control characters are not", data: "a\tb\x00\x07\x1fc", want: [text("a\tbc")] },
  { why: "a lone ESC at the end is dropped", data: "ab\x1b", want: [text("ab")] },
  { why: "nothing at all", data: "", want: [] },
];

for (const { why, data, want } of cases) {
  test(`keysOf: ${why}`, () => {
    assert.deepEqual(keys(data), want);
  });
}
