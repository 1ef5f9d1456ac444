// What the page shows when a program is not as well-behaved as ours: one that answers
// several typed lines in one write, that traps, that computes for ever, whose output differs
// from its run before, whose picture Graphviz cannot draw; and a worker or a program file that
// fails to load. The program is the tests' own (fixture_program.mjs), served in place of
// fibloop's or dlistmenu's module; the page itself is unchanged.
import assert from "node:assert/strict";
import { test } from "node:test";
import { closeClean, endInput, noteProgramWorkers, paste, screen, serve, settled, statusLine, typeLine, waitFor, watch, withBrowser } from "./harness.mjs";
import { readCase, screenLines } from "./reference.mjs";
import { fixtureProgram } from "./fixture_program.mjs";

const env = withBrowser();

/**
 * Opens `program` from a server of its own that serves some of the site's files otherwise:
 * `replaced` maps a path to { status, type, body }. `before(page)` runs before the page loads.
 */
async function openReplaced(program, replaced, before = async () => {}) {
  const server = await serve(env.site, replaced);
  const page = await env.browser.newPage();
  await page.setViewport({ width: 1500, height: 900 });
  const seen = await watch(page);
  await before(page);
  await page.goto(`${server.url}index.html#${program}`);
  await settled(page);
  return { page, ...seen, server };
}

/** Closes what openReplaced opened, checked as closeClean checks a page. */
async function closeReplaced(opened) {
  await closeClean(env, opened, (url) => url.startsWith(opened.server.url));
  await opened.server.close();
}

const WASM = "application/wasm";
const asFibloop = { "/programs/fibloop.wasm": { type: WASM, body: fixtureProgram() } };

/** Starts the program afresh, as the Restart button does, and waits for its first run. */
async function restart(page) {
  const old = await page.evaluate(() => window.lernprogramme.session.id);
  await page.click("#restart");
  await waitFor(page, "a new session after Neu starten", (id) => window.lernprogramme.session?.id > id, { args: [old] });
  await settled(page);
}

const ctrlD = { end: true };
const WAITING = { text: "Das Programm wartet auf Eingabe.", state: "waiting" };
const ENDED = { text: /^Das Programm hat sich um \d\d:\d\d:\d\d beendet, Exit-Status 3\.$/, state: "ended" };

// Each row a session of the fixture: what is typed (a line and Enter, { paste }, or Ctrl-D),
// then the screen, the input the program got and the status line. A screen of null is not
// looked at: the run that diverged repeats the one before out of step.
const sessions = [
  { name: "its first run reads and waits", typed: [], screen: [], input: "", status: WAITING },
  {
    name: "two lines read in one piece come back in one write that crosses the end of the run before",
    typed: ["ab", "cd"],
    screen: ["ab", "AB", "cd", "CD"],
    input: "ab\ncd\n",
    status: WAITING,
  },
  {
    name: "a line typed while a run is under way runs the program again after it",
    typed: [{ paste: "ab\ncd\n" }],
    screen: ["ab", "cd", "AB", "CD"],
    input: "ab\ncd\n",
    status: WAITING,
  },
  {
    name: "Ctrl-D after some text hands it on without a newline; Enter adds the rest",
    typed: [{ keys: "ab" }, ctrlD, "c"],
    screen: ["abABc", "C"],
    input: "abc\n",
    status: WAITING,
  },
  {
    name: "characters after Ctrl-D in one pasted piece are the next ones typed",
    typed: [{ paste: "ab\x04c\n" }],
    screen: ["abc", "ABC"],
    input: "abc\n",
    status: WAITING,
  },
  { name: "Ctrl-D on an empty line ends the input and the program", typed: ["ab", ctrlD], screen: ["ab", "AB"], input: "ab\n", status: ENDED },
  {
    name: "a run whose output differs from the run before is flagged",
    typed: ["#", "x"],
    screen: null,
    input: "#\nx\n",
    status: { text: "Das Programm wartet auf Eingabe. Achtung: Die Ausgabe dieses Laufs weicht vom vorigen ab.", state: "waiting" },
  },
  {
    name: "a program that traps has crashed, and takes no more input",
    typed: ["ab", "!", "cd"],
    screen: ["ab", "AB", "!"],
    input: "ab\n!\n",
    status: { text: "Das Programm ist abgebrochen: RuntimeError: unreachable", state: "crashed" },
  },
];

test("the fixture's sessions: the screen, the input the program got and the status line", async () => {
  const opened = await openReplaced("fibloop", asFibloop);
  const { page } = opened;
  for (const [index, { name, typed, screen: expected, input, status }] of sessions.entries()) {
    if (index > 0) await restart(page);
    for (const step of typed) {
      if (step === ctrlD) await endInput(page);
      else if (step.paste !== undefined) await paste(page, step.paste);
      else if (step.keys !== undefined) {
        await page.focus("#terminal textarea");
        await page.keyboard.type(step.keys);
      } else await typeLine(page, step);
    }
    await settled(page);
    if (expected) assert.deepEqual(await screen(page), expected, name);
    assert.equal(await page.evaluate(() => window.lernprogramme.session.typed), input, name);
    const shown = await statusLine(page);
    assert.equal(shown.state, status.state, name);
    if (status.text instanceof RegExp) assert.match(shown.text, status.text, name);
    else assert.equal(shown.text, status.text, name);
    assert.equal(await page.$eval("#stop", (stop) => stop.disabled), status.state !== "waiting", `${name}: Stop`);
  }
  await closeReplaced(opened);
});

test("switching programs while one computes for ever starts the other in a new worker", async () => {
  const opened = await openReplaced("fibloop", asFibloop, noteProgramWorkers);
  const { page } = opened;
  await page.focus("#terminal textarea");
  await page.keyboard.type("~");
  await page.keyboard.press("Enter");
  await waitFor(page, "the fixture computing", () => window.lernprogramme.session.running);
  await page.click('#programs a[href="#Fakultaet"]');
  await waitFor(page, "Fakultaet chosen", () => window.lernprogramme.session?.program.name === "Fakultaet");
  await settled(page);
  assert.deepEqual(await screen(page), screenLines(readCase("Fakultaet", "table").stdout));
  assert.deepEqual(await page.evaluate(() => window.programWorkers.map(({ terminated }) => ({ terminated }))), [{ terminated: true }, { terminated: false }]);
  await closeReplaced(opened);
});

// A worker or a program file that fails to load: the status line says so, nothing runs.
const broken = [
  {
    name: "a worker script that is not there",
    replaced: { "/src/run/program_worker.js": { status: 404, type: "text/plain", body: "" } },
    status: "Das Programm ist abgebrochen: der Worker ließ sich nicht starten",
    errors: [/^404 for .*\/src\/run\/program_worker\.js$/, /^request failed: .*\/src\/run\/program_worker\.js$/],
  },
  {
    name: "a worker script that throws",
    replaced: { "/src/run/program_worker.js": { type: "text/javascript", body: 'throw new Error("kaputt");' } },
    status: "Das Programm ist abgebrochen: Uncaught Error: kaputt",
    errors: [/^Error: kaputt$/],
  },
  {
    name: "a program file that is not there",
    replaced: { "/programs/fibloop.wasm": { status: 404, type: "text/plain", body: "" } },
    status: "Das Programm ließ sich nicht laden: fibloop.wasm: 404",
    errors: [/^404 for .*\/programs\/fibloop\.wasm$/, /^request failed: .*\/programs\/fibloop\.wasm$/],
  },
  {
    name: "a program file that is no WebAssembly",
    replaced: { "/programs/fibloop.wasm": { type: WASM, body: "kein Programm" } },
    status: /^Das Programm ließ sich nicht laden: .*magic/,
    errors: [],
  },
];

for (const { name, replaced, status, errors: expectedErrors } of broken) {
  test(`${name}: the status line says why the program does not run`, async () => {
    const opened = await openReplaced("fibloop", replaced);
    const { page, errors, messages } = opened;
    const shown = await statusLine(page);
    assert.equal(shown.state, "crashed");
    if (status instanceof RegExp) assert.match(shown.text, status);
    else assert.equal(shown.text, status);
    assert.deepEqual(await screen(page), []);
    assert.equal(await page.$eval("#stop", (stop) => stop.disabled), true);
    // The failed request is what the browser reports, no more.
    assert.equal(errors.length, expectedErrors.length, errors.join("\n"));
    for (const expected of expectedErrors) assert.ok(errors.some((error) => expected.test(error)), `${expected} in ${errors.join("\n")}`);
    errors.length = 0;
    // The browser's own note of a file not found, if any; the page itself logs nothing.
    assert.ok(messages.every((message) => /^error: Failed to load resource: .* 404 /.test(message)), messages.join("\n"));
    messages.length = 0;
    await closeReplaced(opened);
  });
}

test("a picture Graphviz cannot draw: its errors in place of the drawing, its text as always", async () => {
  const picture = { step: 0, label: "Nichts gezeichnet", call: "List::print", dot: "digraph { a -> }", lists: { next: [], prev: [] } };
  const replaced = { "/programs/dlistmenu_pictures.wasm": { type: WASM, body: fixtureProgram({ picture: `${JSON.stringify(picture)}\n` }) } };
  const opened = await openReplaced("dlistmenu", replaced);
  const { page } = opened;
  await waitFor(page, "the one picture in the timeline", () => window.lernprogramme.view.pictures.length === 1);
  const shown = await page.evaluate(() => ({
    drawing: document.querySelector("#picture-drawing").textContent,
    svg: document.querySelector("#picture-drawing svg") !== null,
    text: [...document.querySelectorAll("#picture-text p")].map((p) => p.textContent),
    label: document.querySelector("#timeline-label").textContent,
  }));
  assert.match(shown.drawing, /^Das Bild ließ sich nicht zeichnen: .*syntax error/);
  assert.equal(shown.svg, false);
  assert.deepEqual(shown.text, ["Bild 1: Nichts gezeichnet", "Die Elemente entlang next: (leer)", "Die Elemente entlang prev: (leer)"]);
  assert.equal(shown.label, "1 / 1: Nichts gezeichnet");
  await closeReplaced(opened);
});


test("a picture line that is no JSON ends the run as crashed, and says why", async () => {
  const replaced = { "/programs/dlistmenu_pictures.wasm": { type: WASM, body: fixtureProgram({ picture: "kein Bild\n" }) } };
  const opened = await openReplaced("dlistmenu", replaced);
  const shown = await statusLine(opened.page);
  assert.equal(shown.state, "crashed");
  assert.match(shown.text, /^Das Programm ist abgebrochen: SyntaxError: .*JSON[^.]*$/);
  assert.equal(await opened.page.evaluate(() => window.lernprogramme.view.pictures.length), 0);
  await closeReplaced(opened);
});
