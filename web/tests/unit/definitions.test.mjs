// findDefinition: where the source panel marks the member function a step called, found by the
// Lezer C++ parser the panel highlights with: out of the class or in its body, from the
// definition's start to the brace that closes its body, never a declaration, a call or a look-alike.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { cppLanguage } from "@codemirror/lang-cpp";
import { findDefinition } from "../../src/source/definitions.js";

const parser = cppLanguage.parser;
const source = process.env.LERNPROGRAMME_SOURCE ?? process.cwd();

/** The text `call`'s definition spans in `text`, or null. */
function defined(text, call) {
  const range = findDefinition(parser, text, call);
  return range && text.slice(range.from, range.to);
}

// The programs' own files: the first line and the last of each definition the pictures name.
const programs = [
  { file: "dlistmenu/List.cpp", call: "List::enqueuehead", first: "void List::enqueuehead(const Student& stud) {" },
  { file: "dlistmenu/List.cpp", call: "List::unlink", first: "void List::unlink(ListElem* elem) {" },
  { file: "stackmenu/Stack.cpp", call: "Stack::pop", first: "bool Stack::pop(Student& stud) {" },
  { file: "stacksort/src/StackSpeicher.h", call: "StackSpeicher::sort", first: "void sort(int start, int ende) {" },
];
for (const { file, call, first } of programs) {
  test(`${file}: ${call} from its first line to its closing brace`, () => {
    const text = readFileSync(join(source, file), "utf8");
    const found = defined(text, call);
    assert.ok(found, `${call} not found`);
    assert.equal(found.split("\n")[0].trim(), first);
    assert.ok(found.endsWith("}"));
    // The body is whole: its braces balance.
    assert.equal(found.split("{").length, found.split("}").length);
  });
}

test("a header that only declares the member has no definition of it", () => {
  assert.equal(defined(readFileSync(join(source, "dlistmenu/List.h"), "utf8"), "List::enqueuehead"), null);
});

const LIST = `#include "List.h"
// List::remove(int) { is named in this comment }
/* and List::remove(int) { here } */
int other() { const char* s = "List::remove(int) {"; List list; list.remove(3); return s[0]; }
struct Queue { bool remove(int) { return false; } };
bool Queue::remove(int matNr);
template <int N, typename T>
void Box<N, T>::fill(const T& value) {
    if (value) { data[0] = value; }
}
Student& List::front() const {
    return head->data;
}
List::List() : head(nullptr) {}
List::~List() {
    while (head) { dequeue(); }
}
bool List::remove(int matNr) {
    for (ListElem* elem = head; elem; elem = elem->next) {
        if (elem->data.matNr == matNr) { unlink(elem); return true; }
    }
    return false;
}
`;

const looks = [
  { why: "comments, strings and a call named like it are no definition", call: "List::remove", starts: "bool List::remove(int matNr) {" },
  { why: "another class's member of the same name is its own", call: "Queue::remove", starts: "bool remove(int) { return false; }" },
  { why: "a template's member defined out of its class", call: "Box::fill", starts: "void Box<N, T>::fill(const T& value) {" },
  { why: "a member returning a reference", call: "List::front", starts: "Student& List::front() const {" },
  { why: "the constructor", call: "List::List", starts: "List::List() : head(nullptr) {}" },
  { why: "the destructor", call: "List::~List", starts: "List::~List() {" },
  { why: "a member nobody defines", call: "List::print", starts: null },
];
for (const { why, call, starts } of looks) {
  test(`findDefinition: ${why}`, () => {
    const found = defined(LIST, call);
    if (starts === null) assert.equal(found, null);
    else assert.equal(found?.split("\n")[0], starts);
  });
}
