// Typing as at a terminal: Backspace edits the line, Ctrl-D ends the input, UTF-8 goes both
// ways, and neither a pasted 100,000-character line nor a 1,000-line session changes what
// the program answers.
import assert from "node:assert/strict";
import { test } from "node:test";
import { assertClean, endInput, paste, pictureText, screen, settled, sharedPage, statusLine, typeLine, withBrowser } from "./harness.mjs";
import { expectedRecords, runReference, screenLines } from "./reference.mjs";

const env = withBrowser();
// One tab for all of them, each program started afresh in it.
const fresh = sharedPage(env);

/** The screen's last lines from the last one equal to `from` on, that line left out. */
function after_(lines, from) {
  return lines.slice(lines.lastIndexOf(from) + 1);
}

/** The reference output's answer to the last choice: from the last `heading` to the next menu's end. */
function answer(output, heading) {
  const lines = screenLines(output);
  const start = lines.lastIndexOf(heading);
  return lines.slice(start, lines.indexOf("(7): Beenden", start) + 1);
}

test("Backspace takes back typed characters; the program gets the edited line", async () => {
  const opened = await fresh("dlistmenu");
  const { page } = opened;
  await page.focus("#terminal textarea");
  await page.keyboard.type("jx");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Backspace");
  await typeLine(page, "n");
  const lines = await screen(page);
  assert.equal(lines[0], "Wollen sie die Liste selbst fuellen? (j)/(n) n");
  assert.equal((await pictureText(page)).next.length, 3, "n filled the list");
  assertClean(env, opened);
});

test("Ctrl-D on an empty line ends the input; the program ends as at the end of a file", async () => {
  const opened = await fresh("stackmenu");
  const { page } = opened;
  await typeLine(page, "j");
  await endInput(page);
  const expected = screenLines((await runReference(env.site, "stackmenu", "j\n")).replace("(n) ", "(n) j\n"));
  assert.deepEqual(await screen(page), expected);
  assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
  assertClean(env, opened);
});

test("Umlauts typed into a record come back in the listing", async () => {
  const opened = await fresh("stackmenu");
  const { page } = opened;
  for (const line of ["j", "1", "Jürgen Weiß", "03.04.2001", "Straße 5", "777", "3"]) await typeLine(page, line);
  const lines = await screen(page);
  assert.ok(lines.includes("Jürgen Weiß, MatNr. 777 geb. am 03.04.2001 wohnhaft in Straße 5"), lines.join("\n"));
  assert.deepEqual((await pictureText(page)).next, ["Jürgen Weiß (777)"]);
  assertClean(env, opened);
});

test("a pasted 100,000-character line is one record's name", async () => {
  const opened = await fresh("dlistmenu");
  const { page } = opened;
  const name = "Ä".repeat(50000) + "b".repeat(50000);
  const typed = ["j", "6", name, "01.01.2000", "Lange Str. 1", "99"].join("\n") + "\n";
  await paste(page, typed);
  await typeLine(page, "3");
  const expected = answer(await runReference(env.site, "dlistmenu", typed + "3\n"), "Inhalt der Liste von vorne nach hinten");
  assert.deepEqual(after_(await screen(page), "3"), expected);
  assert.deepEqual((await pictureText(page)).next, [`${name} (99)`]);
  // The page still takes input: the program answers the next choice.
  await typeLine(page, "7");
  assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
  assertClean(env, opened);
});

test("a 1,000-line session answers as the program does", async () => {
  const opened = await fresh("dlistmenu");
  const { page } = opened;
  const cycle = ["3", "4", "9", "6", "Neu", "01.01.2001", "Gasse 3", "42", "5", "42", "2"];
  const lines = ["n"];
  while (lines.length < 991) lines.push(...cycle);
  while (lines.length < 1000) lines.push("3", "4", "9");
  await page.focus("#terminal textarea");
  // Typed without waiting for each answer, as a fast typist does; the page catches up.
  for (const [index, line] of lines.entries()) {
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
    if (index % 100 === 99) await settled(page);
  }
  await settled(page);
  const typed = lines.join("\n") + "\n";
  await typeLine(page, "3");
  const expected = answer(await runReference(env.site, "dlistmenu", typed + "3\n"), "Inhalt der Liste von vorne nach hinten");
  assert.deepEqual(after_(await screen(page), "3"), expected);
  assert.deepEqual(await pictureText(page).then(({ next, prev }) => ({ next, prev })), await expectedRecords(env.site, "dlistmenu", typed + "3\n"));
  assert.ok(!(await statusLine(page)).text.includes("weicht"), "every run repeated the one before");
  assertClean(env, opened);
});
