// A phone (390×844) and a laptop at 200 % zoom (640×800): the page never scrolls sideways,
// every control lies inside the viewport at 24×24 px or more, the terminal wraps into its
// panel without losing a character, a tap and an on-screen keyboard type into it, and no
// text of a picture of eight records is smaller than 11 px.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openProgram, paste, pictureText, settled, waitFor, withBrowser } from "./harness.mjs";
import { readCase, screenLines } from "./reference.mjs";

const env = withBrowser();
const viewports = [
  { name: "phone", viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 } },
  { name: "200 % zoom", viewport: { width: 640, height: 800 } },
  { name: "phone with the font at 200 %", viewport: { width: 390, height: 844, isMobile: true, hasTouch: true }, larger: 4 },
];

/** Five records more than the three of the sample fill: eight in the list. */
const eightRecords = ["n", ...[1, 2, 3, 4, 5].flatMap((i) => ["1", `Person Nummer ${i}`, "01.01.2001", `Weg ${i}`, `${1000 + i}`])];

/** The terminal's lines, wrapped rows joined whole (blanks at a row's end kept). */
function logicalLines(page) {
  return page.evaluate(() => {
    const buffer = window.lernprogramme.term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) {
      const line = buffer.getLine(i);
      const next = buffer.getLine(i + 1);
      const text = line.translateToString(!next?.isWrapped);
      if (line.isWrapped) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    while (lines.at(-1) === "") lines.pop();
    return lines;
  });
}

/** What is wrong with the layout: sideways scroll, controls outside or too small, a terminal wider than its panel. */
function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const width = innerWidth;
    if (document.documentElement.scrollWidth > width) faults.push(`the page is ${document.documentElement.scrollWidth} px wide`);
    for (const element of document.querySelectorAll("a[href], button, input")) {
      const box = element.getBoundingClientRect();
      if (box.width === 0) continue;
      const name = element.id || element.textContent;
      if (box.left < 0 || box.right > width) faults.push(`${name} outside: ${box.left}…${box.right}`);
      if (box.width < 24 || box.height < 24) faults.push(`${name} is ${box.width}×${box.height}`);
    }
    const panel = document.querySelector("#terminal").getBoundingClientRect();
    const screen = document.querySelector("#terminal .xterm-screen").getBoundingClientRect();
    if (screen.right > panel.right) faults.push(`the terminal's screen ends at ${screen.right}, its panel at ${panel.right}`);
    return faults;
  });
}

/** The smallest size, in CSS px, at which the picture draws a text. */
function leastPictureText(page) {
  return page.evaluate(() =>
    Math.min(...[...document.querySelectorAll("#picture svg text")].map((text) => Number(text.getAttribute("font-size")) * text.getScreenCTM().a)),
  );
}

for (const { name, viewport, larger = 0 } of viewports) {
  test(`${name}: no sideways scroll, controls inside and large enough, picture text legible`, async () => {
    const { page, errors } = await openProgram(env, "dlistmenu", viewport);
    for (let i = 0; i < larger; i++) await page.click("#font-larger");
    assert.deepEqual(await layoutFaults(page), [], "at the start");
    await paste(page, eightRecords.join("\n") + "\n");
    assert.equal((await pictureText(page)).next.length, 8);
    assert.deepEqual(await layoutFaults(page), [], "with eight records");
    assert.ok((await leastPictureText(page)) >= 11 - 1e-6, `picture text of ${await leastPictureText(page)} px`);
    // The whole picture at once is the learner's choice, and back.
    await page.click("#picture-whole");
    assert.deepEqual(await page.$eval("#picture-drawing", (panel) => panel.scrollWidth <= panel.clientWidth), true);
    await page.click("#picture-whole");
    assert.ok((await leastPictureText(page)) >= 11 - 1e-6);

    for (const program of ["stacksort", "Fakultaet"]) {
      await page.click(`#programs a[href="#${program}"]`);
      await waitFor(page, `${program} chosen`, (wanted) => window.lernprogramme.session?.program.name === wanted, { args: [program] });
      await settled(page);
      assert.deepEqual(await layoutFaults(page), [], program);
    }
    assert.deepEqual(await logicalLines(page), screenLines(readCase("Fakultaet", "table").stdout));
    assert.deepEqual(errors, []);
    await page.evaluate(() => localStorage.clear());
    await page.close();
  });
}

test("the terminal refits when the window narrows and widens, every character kept", async () => {
  const { page } = await openProgram(env, "dlistmenu", { width: 1500, height: 900 });
  // A listing line of some 190 characters: wrapped at every width.
  await paste(page, ["j", "6", `Sehr ${"langer ".repeat(18)}Name`, "01.01.2000", "Weg 1", "99", "3"].join("\n") + "\n");
  const expected = await logicalLines(page);
  assert.ok(expected.some((line) => line.startsWith("Sehr langer") && line.length > 180), expected.join("\n"));
  const wide = await page.evaluate(() => window.lernprogramme.term.cols);
  for (const width of [390, 700, 1500]) {
    await page.setViewport({ width, height: 900 });
    await waitFor(page, `the terminal refitted to ${width} px`, () =>
      Math.abs(document.querySelector("#terminal .xterm-screen").getBoundingClientRect().width - document.querySelector("#terminal").clientWidth) < 40,
    );
    assert.deepEqual(await logicalLines(page), expected, `at ${width} px`);
  }
  assert.equal(await page.evaluate(() => window.lernprogramme.term.cols), wide);
  await page.close();
});

test("phone: a tap focuses the terminal and the on-screen keyboard types into it", async () => {
  const { page } = await openProgram(env, "stackmenu", viewports[0].viewport);
  await page.evaluate(() => document.activeElement.blur());
  await page.tap("#terminal .xterm-screen");
  assert.ok(await page.evaluate(() => document.activeElement === window.lernprogramme.term.textarea), "the tap focused the terminal");
  // An on-screen keyboard inserts text without key events; its Enter is a key.
  for (const char of "jä") await page.keyboard.sendCharacter(char);
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Enter");
  await settled(page);
  assert.equal((await logicalLines(page))[0], "Wollen sie den Stack selbst fuellen? (j)/(n) j");
  assert.equal((await logicalLines(page))[2], "Menue:");
  await page.close();
});

test("a 5,000-character name is cut in the timeline label, whole in the text alternative, and widens nothing", async () => {
  const { page } = await openProgram(env, "dlistmenu", viewports[0].viewport);
  const name = "Langname".repeat(625);
  await paste(page, ["j", "6", name, "01.01.2000", "Weg 1", "99"].join("\n") + "\n");
  const label = await page.$eval("#timeline-label", (output) => ({
    cut: output.scrollWidth > output.clientWidth,
    ellipsis: getComputedStyle(output).textOverflow,
    whole: output.textContent.includes("Langname".repeat(625)),
  }));
  assert.deepEqual(label, { cut: true, ellipsis: "ellipsis", whole: true });
  assert.deepEqual((await pictureText(page)).next, [`${name} (99)`]);
  assert.deepEqual(await layoutFaults(page), []);
  await page.close();
});
