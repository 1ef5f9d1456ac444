// The code beside the run: the program's "read first" files as programs.json names them,
// read-only and highlighted, its explanation, and the member function the step on show called
// marked at its definition.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { openProgram, sharedPage, siteFolder, typeLine, waitFor, withBrowser } from "./harness.mjs";
import { source } from "./reference.mjs";

// The build writes programs.json with each program's sources; a site without it has no panel.
const catalogueFile = join(siteFolder(), "programs.json");
if (!existsSync(catalogueFile)) {
  console.log(`SKIPPED: ${catalogueFile} is missing`);
  process.exit(77);
}
const catalogue = JSON.parse(readFileSync(catalogueFile, "utf8"));
const entry = (name) => catalogue.find((program) => program.name === name);

const env = withBrowser();
// The tests after the first share one tab, each starting its program afresh in it.
const fresh = sharedPage(env);

/** The panel as shown: paragraphs, tabs, the file in the editor, the marked lines, the caption. */
function panel(page) {
  return page.evaluate(() => {
    const sources = window.lernprogramme.sources;
    // The lines the editor marks; it draws only those near its viewport.
    const doc = sources.view?.state.doc;
    const lines = sources.markedLines().map((n) => doc.line(n).text);
    return {
      hidden: document.querySelector("#source-panel").hidden,
      about: [...document.querySelectorAll("#about p")].map((p) => p.textContent),
      tabs: [...document.querySelectorAll("#source-tabs button")].map((tab) => [tab.title, tab.getAttribute("aria-pressed")]),
      text: sources.view?.state.doc.toString(),
      editable: document.querySelector("#source-view .cm-content")?.getAttribute("contenteditable"),
      marked: lines,
      drawn: document.querySelector("#source-view .cm-called")?.textContent,
      caption: document.querySelector("#source-call").textContent,
    };
  });
}

/** Waits for the panel to show the first of `name`'s files. */
async function shown(page, name) {
  const first = entry(name).sources[0];
  const showing = (path) => document.querySelector("#source-tabs button")?.title === path && window.lernprogramme.sources.view;
  await waitFor(page, `the source panel of ${name} showing ${first}`, showing, { args: [first] }).catch((error) => {
    assert.fail(`no source panel for ${name}: the page's program entries must carry programs.json's sources (${error.message})`);
  });
}

test("dlistmenu: its explanation and files, the container's editable, the rest read-only, C++ highlighted", async () => {
  const { page, errors } = await openProgram(env, "dlistmenu");
  await shown(page, "dlistmenu");
  const { hidden, about, tabs, text, editable } = await panel(page);
  const expected = entry("dlistmenu");
  assert.equal(hidden, false);
  assert.deepEqual(about, expected.about.split(/\n\s*\n/).map((p) => p.trim()).filter(Boolean));
  // The files to read first, then the container's others a learner may edit.
  const files = [...new Set([...expected.sources, ...expected.editable])];
  assert.deepEqual(tabs, files.map((path, i) => [path, String(i === 0)]));
  assert.equal(text, readFileSync(join(source, expected.sources[0]), "utf8"));
  assert.equal(editable, String(expected.editable.includes(expected.sources[0])));
  // Keywords and comments are coloured apart from the plain text.
  // Keywords are coloured apart from the plain text, once the editor has parsed the file.
  await waitFor(page, "the keywords coloured", () => {
    const plain = getComputedStyle(document.querySelector("#source-view .cm-line")).color;
    const spans = [...document.querySelectorAll("#source-view .cm-line span")].filter((span) => span.textContent === "void");
    return spans.length > 0 && spans.every((span) => getComputedStyle(span).color !== plain);
  });
  // A tab shows its file.
  await page.click("#source-tabs button:nth-child(2)");
  const second = await panel(page);
  assert.equal(second.text, readFileSync(join(source, expected.sources[1]), "utf8"));
  assert.ok(!expected.editable.includes(expected.sources[1]), "the second file to read first is not the container's");
  assert.equal(second.editable, "false");
  assert.deepEqual(errors, []);
  await page.close();
});

// The definition found for a call, from its first line to the brace that closes its body.
const definitions = [
  { program: "dlistmenu", call: "List::enqueuehead", first: "void List::enqueuehead(const Student& stud) {" },
  { program: "stackmenu", call: "Stack::pop", first: "bool Stack::pop(Student& stud) {" },
  { program: "stacksort", call: "StackSpeicher::sort", first: "void sort(int start, int ende) {", why: "a template's member, defined in its class" },
];
for (const { program, call, first, why } of definitions) {
  test(`${program}: ${call} is marked at its definition${why ? ` (${why})` : ""}`, async () => {
    const { page } = await fresh(program);
    await shown(page, program);
    await page.evaluate((name) => window.lernprogramme.sources.mark(name), call);
    const { marked, caption, text, drawn } = await panel(page);
    assert.equal(marked[0].trim(), first);
    assert.equal(drawn.trim(), first, "the definition is scrolled into view");
    assert.equal(marked.at(-1).trim(), "}");
    const start = text.split("\n").findIndex((line) => line.trim() === first) + 1;
    assert.match(caption, new RegExp(`^Zuletzt aufgerufen: ${call} \\(.*, Zeilen ${start}–${start + marked.length - 1}\\)$`));
    await page.evaluate(() => window.lernprogramme.sources.mark(null));
    assert.deepEqual((await panel(page)).marked, []);
  });
}

test("dlistmenu: after choice 1 the panel marks List::enqueuehead, as the picture stream says", async () => {
  const { page } = await fresh("dlistmenu");
  await shown(page, "dlistmenu");
  // "j": the learner fills the list, so the fill question's step calls nothing.
  for (const line of ["j", "1", "Zoë Ärmel", "01.02.2003", "Weg 1", "111"]) await typeLine(page, line);
  const call = await page.evaluate(() => window.lernprogramme.view.pictures.at(-1).call);
  assert.equal(call, "List::enqueuehead");
  let { marked, caption } = await panel(page);
  assert.equal(marked[0].trim(), "void List::enqueuehead(const Student& stud) {");
  assert.match(caption, /^Zuletzt aufgerufen: List::enqueuehead \(dlistmenu\/List\.cpp, Zeilen /);
  // The fill question's step called none: back there, nothing is marked.
  await page.click("#timeline-back");
  ({ marked, caption } = await panel(page));
  assert.deepEqual([marked, caption], [[], ""]);
  await page.click("#timeline-latest");
  assert.equal((await panel(page)).marked[0].trim(), "void List::enqueuehead(const Student& stud) {");
});

test("a program without pictures shows its files and marks nothing", async () => {
  const { page } = await fresh("datecalc");
  await shown(page, "datecalc");
  const { hidden, text, marked } = await panel(page);
  assert.equal(hidden, false);
  assert.equal(text, readFileSync(join(source, entry("datecalc").sources[0]), "utf8"));
  assert.deepEqual(marked, []);
});
