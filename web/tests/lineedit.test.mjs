// The terminal edits like a shell: the cursor keys, Home, End and Delete edit the line, ↑ and
// ↓ bring back earlier lines, Backspace takes one grapheme whatever its width, and the
// program receives only the edited lines. Ctrl-C and the Stop button end the program; what is
// typed while it loads reaches it once it runs.
import assert from "node:assert/strict";
import { test } from "node:test";
import { holdingPrograms, screen, settled, sharedPage, statusLine, typeLine, waitFor, watch, withBrowser } from "./harness.mjs";
import { readCase, runReference, screenLines } from "./reference.mjs";

const env = withBrowser();

/** What the program has received so far: the input of its runs. */
const received = (page) => page.evaluate(() => window.lernprogramme.session.typed);

/** Types `keys` in turn: strings as typed, { press } as a key (with { ctrl }). */
async function keys(page, sequence) {
  await page.focus("#terminal textarea");
  for (const key of sequence) {
    if (typeof key === "string") await page.keyboard.type(key);
    else if (key.alt) {
      await page.keyboard.down("Alt");
      await page.keyboard.press(key.alt);
      await page.keyboard.up("Alt");
    } else if (key.ctrl) {
      await page.keyboard.down("Control");
      await page.keyboard.press(key.ctrl);
      await page.keyboard.up("Control");
    } else await page.keyboard.press(key.press);
  }
}

const press = (name, times = 1) => Array.from({ length: times }, () => ({ press: name }));

// The tests that need no page of their own share one tab, each starting its program afresh in it.
const fresh = sharedPage(env);

// datecalc reads one date: the line the program gets, and the screen, are those of the case.
const edits = [
  { name: "Home inserts at the line's start", sequence: ["4.12.2010", ...press("Home"), "2"] },
  { name: "← from the second character to the first", sequence: ["4", ...press("ArrowLeft"), "2", ...press("End"), ".12.2010"] },
  { name: "← and Delete take a character from the middle", sequence: ["24.12.22010", ...press("ArrowLeft", 4), ...press("Delete")] },
  { name: "→ and End after moving left", sequence: ["24.1.2010", ...press("ArrowLeft", 5), "2", ...press("ArrowRight"), ...press("End")] },
  { name: "Backspace in the middle, Ctrl-A and Ctrl-E", sequence: ["24.112.2010", ...press("ArrowLeft", 6), ...press("Backspace"), { ctrl: "a" }, { ctrl: "e" }] },
  { name: "↑ with no earlier line leaves the line as it is", sequence: ["24.12.2010", ...press("ArrowUp"), ...press("ArrowDown")] },
  {
    name: "keys that edit nothing send nothing",
    sequence: ["24.12", ...["PageUp", "PageDown", "F1", "F12", "Insert", "Escape"].flatMap((key) => press(key)), { alt: "x" }, ".2010"],
  },
];
for (const { name, sequence } of edits) {
  test(`datecalc: ${name}; the program receives the edited line`, async () => {
    const { page } = await fresh("datecalc");
    await keys(page, sequence);
    await typeLine(page, "");
    assert.equal(await received(page), "24.12.2010\n");
    // The line as the screen shows it; the answer below it follows from the bytes received.
    const expected = screenLines(readCase("datecalc", "christmas_2010").stdout.replace("(dd-mm-yyyy): ", "(dd-mm-yyyy): 24.12.2010\n"));
    const lines = await screen(page);
    assert.equal(lines.length, expected.length);
    assert.equal(lines[0], expected[0]);
  });
}

test("↑ and ↓ walk the lines typed before; the line being typed comes back last", async () => {
  const { page } = await fresh("dlistmenu");
  for (const line of ["n", "3", "4"]) await typeLine(page, line);
  await keys(page, ["9", ...press("ArrowUp", 2), ...press("ArrowDown"), ...press("ArrowUp", 2)]);
  // Up twice more from "4": "3", then "n" and no further.
  await keys(page, [...press("ArrowUp", 2), ...press("ArrowDown"), ...press("ArrowDown", 2), ...press("Backspace")]);
  await typeLine(page, "3");
  assert.equal(await received(page), "n\n3\n4\n3\n");
  await keys(page, ["9", ...press("ArrowUp", 3), ...press("ArrowDown", 3)]);
  await typeLine(page, "");
  assert.equal(await received(page), "n\n3\n4\n3\n9\n", "↓ past the newest line brings back the line being typed");
  const expected = await runReference(env.site, "dlistmenu", "n\n3\n4\n3\n9\n");
  // The reference's input ends after the 9: it says goodbye, which the page's program has not yet.
  assert.deepEqual((await screen(page)).slice(-10), screenLines(expected).slice(-11, -1));
  assert.ok(!(await screen(page)).some((line) => line.includes("[A") || line.includes("[D")));
});

// Backspace takes a grapheme, and the screen's line is what the program receives, whatever
// the cells it takes: combining marks, wide characters, a pasted tab.
const graphemes = [
  { typed: ["Zoe\u0301", ...press("Backspace"), "ë"], name: "Zoë", why: "a decomposed é is one grapheme" },
  { typed: ["漢字x", ...press("Backspace", 2), "z"], name: "漢z", why: "a wide character takes two cells" },
  { typed: ["Anna 👩‍🎓 B", ...press("ArrowLeft", 2), ...press("Backspace"), ...press("End")], name: "Anna  B", why: "an emoji sequence is one grapheme" },
  { paste: "a\tb", typed: [...press("Backspace", 2), "c"], name: "ac", why: "a tab's width depends on its column" },
  {
    typed: ["漢".repeat(45) + "ab", ...press("ArrowLeft"), ...press("Backspace"), ...press("Home"), "Z", ...press("End")],
    name: `Z${"漢".repeat(45)}b`,
    why: "a line wrapped early before a wide character is redrawn across its rows",
  },
];
for (const { paste, typed, name, why } of graphemes) {
  test(`Backspace: ${why}`, async () => {
    const { page } = await fresh("dlistmenu");
    for (const line of ["n", "6"]) await typeLine(page, line);
    if (paste) await page.evaluate((text) => window.lernprogramme.term.paste(text), paste);
    await keys(page, typed);
    await settled(page);
    assert.equal((await screen(page)).at(-1), `Name: ${name}`);
    await typeLine(page, "");
    assert.ok((await received(page)).endsWith(`\n6\n${name}\n`));
  });
}

test("Ctrl-C ends a program while it computes, as at a terminal; the next start works", async () => {
  const page = await env.browser.newPage();
  await page.goto(`${env.url}index.html#Fibonacci`);
  await waitFor(page, "Fibonacci's first lines", () => window.lernprogramme?.term.buffer.active.cursorY > 2);
  await keys(page, [{ ctrl: "c" }]);
  await settled(page);
  const lines = await screen(page);
  assert.match(lines.at(-1), /\^C$/, "^C where the cursor stood");
  assert.ok(lines.length < screenLines(readCase("Fibonacci", "table").stdout).length, "stopped before the table's end");
  assert.deepEqual(await statusLine(page), { text: "Das Programm wurde gestoppt (Strg+C).", state: "stopped" });
  await page.click("#restart");
  await settled(page);
  assert.deepEqual(await screen(page), screenLines(readCase("Fibonacci", "table").stdout));
  await page.close();
});

test("the Stop button ends a program that waits for input; keys do nothing after", async () => {
  const { page } = await fresh("dlistmenu");
  await typeLine(page, "n");
  await keys(page, ["3"]);
  assert.equal(await page.$eval("#stop", (button) => button.disabled), false);
  await page.click("#stop");
  await settled(page);
  await keys(page, ["4", { press: "Enter" }]);
  await settled(page);
  assert.equal((await screen(page)).at(-1), "3^C");
  assert.equal(await received(page), "n\n");
  assert.deepEqual(await statusLine(page), { text: "Das Programm wurde gestoppt (Stopp-Knopf).", state: "stopped" });
  assert.equal(await page.$eval("#stop", (button) => button.disabled), true);
});

test("typing while the program loads is shown, kept and placed after its prompts", async () => {
  const typed = async (page) => {
    await keys(page, ["n", { press: "Enter" }, "3", { press: "Enter" }, "4"]);
  };
  // The same keys typed at each prompt once the program runs: the screen to expect.
  const { page: reference } = await fresh("dlistmenu");
  for (const line of ["n", "3"]) await typeLine(reference, line);
  await keys(reference, ["4"]);
  await settled(reference);
  const expected = await screen(reference);

  // The program's module comes only once the keys are typed and shown: however fast the
  // machine, they are typed while it loads.
  const slow = await holdingPrograms(env.url);
  const page = await env.browser.newPage();
  const { errors } = await watch(page);
  await page.goto(`${slow.url}index.html#dlistmenu`);
  await page.waitForSelector("#terminal textarea");
  assert.equal((await statusLine(page)).state, "loading", "still loading while typed into");
  await typed(page);
  await waitFor(page, "the keys typed ahead on the screen", () => window.lernprogramme.term.buffer.active.getLine(1)?.translateToString(true) === "3");
  assert.deepEqual((await screen(page)).slice(0, 3), ["n", "3", "4"], "shown while loading");
  assert.equal((await statusLine(page)).state, "loading", "still loading once they are shown");
  slow.release();
  await settled(page);
  assert.deepEqual(await screen(page), expected);
  assert.equal(await received(page), "n\n3\n");
  await typeLine(page, "");
  assert.equal(await received(page), "n\n3\n4\n");
  assert.deepEqual(errors, []);
  await page.close();
  await slow.close();
});
