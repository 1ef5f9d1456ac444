// Sessions that last and travel: a reload brings the session back, a replay link types the
// same input again and shows the same screen and pictures, the transcript is the screen's
// text, an unknown program is named as such, and the timeline marks its step's lines.
import assert from "node:assert/strict";
import { readFileSync, rmSync } from "node:fs";
import { dirname } from "node:path";
import { test } from "node:test";
import { download, endInput, openProgram, pictureText, screen, settled, sharedPage, sitePrograms, statusLine, typeLine, waitFor, watch, withBrowser } from "./harness.mjs";

const env = withBrowser();
// The tests that need no page of their own share one tab, each starting its program afresh in it.
const fresh = sharedPage(env);

/** Everything the learner sees of a session: screen, status, pictures and timeline. */
async function seen(page) {
  const timeline = await page.evaluate(() => ({
    count: window.lernprogramme.view.pictures.length,
    labels: window.lernprogramme.view.pictures.map((picture) => picture.label),
    shown: document.querySelector("#timeline-label").textContent,
  }));
  const { state } = await statusLine(page);
  return { screen: await screen(page), state, picture: await pictureText(page), timeline };
}

const received = (page) => page.evaluate(() => window.lernprogramme.session.typed);

test("a reload brings back each program's session: screen, pictures, the line being typed", async () => {
  const { page, errors } = await openProgram(env, "dlistmenu");
  for (const line of ["n", "2", "6", "Zoë Ärmel", "01.02.2003", "Weg 1", "111"]) await typeLine(page, line);
  await page.keyboard.type("4");
  await settled(page);
  const before = await seen(page);
  const status = await statusLine(page);
  // Another program's session is kept beside it.
  await page.evaluate(() => (location.hash = "stackmenu"));
  await waitFor(page, "stackmenu chosen", () => window.lernprogramme.session?.program.name === "stackmenu");
  await settled(page);
  await typeLine(page, "j");
  const stack = await seen(page);
  await page.reload();
  await settled(page);
  assert.deepEqual(await seen(page), stack, "stackmenu after the reload");
  await page.evaluate(() => (location.hash = "dlistmenu"));
  await waitFor(page, "dlistmenu chosen", () => window.lernprogramme.session?.program.name === "dlistmenu");
  await settled(page);
  assert.deepEqual(await seen(page), before, "dlistmenu, back from stackmenu");
  assert.deepEqual(await statusLine(page), status);
  // The session goes on where it was: the kept "4" and Enter list the records backwards.
  await typeLine(page, "");
  assert.equal(await received(page), "n\n2\n6\nZoë Ärmel\n01.02.2003\nWeg 1\n111\n4\n");
  assert.ok((await screen(page)).includes("Zoë Ärmel, MatNr. 111 geb. am 01.02.2003 wohnhaft in Weg 1"));
  // ↑ brings back the lines typed before the reload.
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  await typeLine(page, "");
  assert.ok((await received(page)).endsWith("111\n4\n111\n"));
  // "Neu starten" forgets it.
  await page.click("#restart");
  await settled(page);
  await page.reload();
  await settled(page);
  assert.equal(await received(page), "");
  assert.deepEqual(errors, []);
  await page.close();
});

test("a stopped session stays stopped after a reload, with its pictures", async () => {
  const { page } = await openProgram(env, "stackmenu");
  for (const line of ["n", "2"]) await typeLine(page, line);
  await page.click("#stop");
  await settled(page);
  const before = await seen(page);
  await page.reload();
  await settled(page);
  assert.deepEqual(await seen(page), before);
  assert.equal(before.state, "stopped");
  await page.close();
});

/** Types `lines` into `program` at each prompt, Ctrl-D after them when `end`; returns the page. */
async function typedSession(program, lines, end) {
  const { page } = await fresh(program);
  for (const line of lines) await typeLine(page, line);
  if (end) await endInput(page);
  return page;
}

/** The link "Link kopieren" shows. */
async function copiedLink(page) {
  await page.click("#copy-link");
  await waitFor(page, "the link shown", () => !document.querySelector("#session-link").hidden, { polling: "mutation" });
  return page.$eval("#session-link", (field) => field.value);
}

const sessions = [
  { program: "stackmenu", lines: ["j", "1", "Jürgen Weiß & Söhne", "03.04.2001", "Straße 5?", "777", "3"], end: true },
  { program: "dlistmenu", lines: ["n", "2", "5", "23456", "9", "4"], end: false },
  { program: "rostersort", lines: ["54879", "n"], end: false },
];
for (const { program, lines, end } of sessions) {
  test(`${program}: the replay link shows the screen and pictures of the session typed`, async () => {
    const typed = await typedSession(program, lines, end);
    const expected = await seen(typed);
    const link = await copiedLink(typed);
    const input = lines.map((line) => `${line}\n`).join("");
    assert.equal(link, `${env.url}index.html#${program}?input=${encodeURIComponent(input)}${end ? "&end" : ""}`);

    const page = await env.browser.newPage();
    await page.setViewport({ width: 1500, height: 900 });
    const { errors } = await watch(page);
    await page.goto(link);
    await settled(page);
    assert.deepEqual(await seen(page), expected);
    assert.equal(await received(page), input);
    assert.deepEqual(errors, []);
    await page.close();
  });
}

test("an unknown program in the fragment is named, with the programs there are", async () => {
  // From a program with pictures: their panel goes with it.
  const { page } = await openProgram(env, "dlistmenu");
  await page.goto(`${env.url}index.html#nichtda?input=3%0A`);
  await waitFor(page, "the status line naming no program", () => document.querySelector("#status").dataset.state === "unknown", { polling: "mutation" });
  const { text } = await statusLine(page);
  assert.match(text, /„nichtda“ gibt es hier nicht/);
  for (const { name } of sitePrograms()) {
    assert.ok(text.includes(name), `${name} in ${text}`);
  }
  assert.deepEqual(await screen(page), []);
  assert.equal(await page.evaluate(() => window.lernprogramme.session), null);
  assert.equal(await page.$eval("#picture-panel", (panel) => panel.hidden), true);
  await page.close();
});

test("the transcript saved is the screen's text, typed lines included", async () => {
  const page = await typedSession("datecalc", ["29.02.2000"], false);
  const file = await download(page, () => page.click("#save-transcript"));
  try {
    assert.match(file, /\/datecalc-mitschrift\.txt$/);
    const text = readFileSync(file, "utf8");
    const expandTabs = (line) => line.replace(/[^\t]*\t/g, (part) => part.slice(0, -1).padEnd((Math.floor((part.length - 1) / 8) + 1) * 8));
    assert.deepEqual(text.trimEnd().split("\n").map(expandTabs), await screen(page));
    assert.match(text, /\(dd-mm-yyyy\): 29\.02\.2000\n/);
  } finally {
    rmSync(dirname(file), { recursive: true, force: true });
  }
});

test("moving the timeline marks that step's lines in the terminal; a control returns to the latest", async () => {
  const { page } = await fresh("dlistmenu");
  for (const line of ["n", "2", "3", "9"]) await typeLine(page, line);
  const selected = () => page.evaluate(() => window.lernprogramme.term.getSelection());
  assert.equal(await selected(), "");
  assert.equal(await page.$eval("#timeline-latest", (button) => button.disabled), true);
  // Pictures after n, 2, 3 and 9: back twice shows the step of choice 2.
  await page.click("#timeline-back");
  assert.match(await selected(), /^3\n/);
  await page.click("#timeline-back");
  const marked = (await selected()).split("\n").map((line) => line.trimEnd());
  assert.equal(marked[0], "2", "from the line typed");
  assert.ok(marked.includes("(7): Beenden"), "to the menu the step wrote");
  assert.ok(!marked.includes("Inhalt der Liste von vorne nach hinten"), "not the next choice's lines");
  await page.click("#timeline-back");
  assert.match(await selected(), /^Wollen sie die Liste selbst fuellen\? \(j\)\/\(n\) n/);
  await page.click("#timeline-latest");
  assert.equal(await selected(), "");
  assert.equal(await page.$eval("#timeline-latest", (button) => button.disabled), true);
  assert.match(await page.$eval("#timeline-label", (label) => label.textContent), /^4 \/ 4: /);
});
