// The page by keyboard alone: Tab reaches every control and leaves the terminal without
// typing into it, the focus shows everywhere, moving through the program list throws no
// session away, and a start the learner did not choose leaves the focus where it was.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openProgram, screen, settled, typeLine, waitFor, withBrowser } from "./harness.mjs";

const env = withBrowser();

/** The focused element: its id, or the program link's name, or "terminal"; and whether its focus shows. */
function focused(page) {
  return page.evaluate(() => {
    const element = document.activeElement;
    if (!element || element === document.body) return { name: "body" };
    const inTerminal = element.closest("#terminal");
    const shown = getComputedStyle(inTerminal ?? element);
    const name = inTerminal ? "terminal" : element.id || `link ${element.textContent}`;
    return { name, outline: shown.outlineStyle !== "none" && parseFloat(shown.outlineWidth) >= 2 };
  });
}

/** Every control a pointer can reach: visible, enabled, focusable. */
function controls(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("a[href], button, input, [tabindex]")]
      .filter((element) => !element.disabled && element.tabIndex >= 0 && element.getClientRects().length > 0)
      .filter((element) => !element.closest("#terminal"))
      .map((element) => element.id || `link ${element.textContent}`)
      .concat(["terminal"]),
  );
}

async function press(page, key, shift = false) {
  if (shift) await page.keyboard.down("Shift");
  await page.keyboard.press(key);
  if (shift) await page.keyboard.up("Shift");
}

test("Tab walks through every control and leaves the terminal; the session survives the walk", async () => {
  const { page } = await openProgram(env, "dlistmenu");
  assert.equal((await focused(page)).name, "terminal", "the page opens with the terminal focused");
  await typeLine(page, "n");
  await typeLine(page, "3");
  const before = await screen(page);
  const session = await page.evaluate(() => window.lernprogramme.session.id);

  // Out of the terminal and back: nothing typed.
  await press(page, "Tab");
  assert.notEqual((await focused(page)).name, "terminal", "Tab leaves the terminal");
  await press(page, "Tab", true);
  assert.equal((await focused(page)).name, "terminal", "Shift+Tab comes back");
  await press(page, "Tab", true);
  assert.notEqual((await focused(page)).name, "terminal", "Shift+Tab leaves it too");
  assert.deepEqual(await screen(page), before, "no tab and no escape sequence reached the program");

  // A whole round, every focus visible, arrow keys pressed on the links.
  const reached = [];
  for (let step = 0; step < 60; step++) {
    await press(page, "Tab");
    const now = await focused(page);
    if (now.name === reached[0]) break;
    if (now.name === "body") continue;
    assert.ok(now.outline, `the focus shows on ${now.name}`);
    reached.push(now.name);
    if (now.name.startsWith("link ")) {
      await press(page, "ArrowDown");
      await press(page, "ArrowRight");
    }
  }
  assert.deepEqual([...reached].sort(), [...new Set(await controls(page))].sort());
  assert.ok(reached.indexOf("terminal") < reached.indexOf("timeline-back"), "the timeline comes after the terminal");
  assert.equal(await page.evaluate(() => window.lernprogramme.session.id), session, "the same session");
  assert.deepEqual(await screen(page), before);
  assert.equal(await page.evaluate(() => location.hash), "#dlistmenu");

  // The typed line goes on where it was left.
  await typeLine(page, "7");
  const lines = await screen(page);
  assert.deepEqual(lines.slice(0, before.length), before);
  assert.equal(lines[before.length], "7", "the choice typed on the line after the menu");
  assert.equal(lines.at(-1), "Das Programm wird nun beendet");
  await page.close();
});

test("stepping the timeline back to its start by keyboard keeps the focus in the timeline", async () => {
  const { page } = await openProgram(env, "dlistmenu");
  for (const line of ["n", "3", "4"]) await typeLine(page, line);
  await page.focus("#timeline-back");
  for (let i = 0; i < 2; i++) await press(page, "Enter");
  assert.equal(await page.$eval("#timeline-slider", (slider) => slider.value), "0");
  assert.equal((await focused(page)).name, "timeline-slider", "the focus moved on from the disabled button");
  await press(page, "ArrowRight");
  assert.equal(await page.$eval("#timeline-slider", (slider) => slider.value), "1");
  await page.close();
});

test("the picture wider than its panel takes the focus and scrolls by the arrow keys", async () => {
  const { page } = await openProgram(env, "dlistmenu", { width: 1100, height: 800 });
  await typeLine(page, "n");
  await page.focus("#picture-drawing");
  assert.equal((await focused(page)).name, "picture-drawing");
  const left = await page.$eval("#picture-drawing", (panel) => [panel.scrollLeft, panel.scrollWidth > panel.clientWidth]);
  assert.deepEqual(left, [0, true], "a list of three records is wider than the panel");
  for (let i = 0; i < 5; i++) await press(page, "ArrowRight");
  // Scrolling by keys may be animated.
  await waitFor(page, "the picture scrolled", () => document.querySelector("#picture-drawing").scrollLeft > 0);
  await page.close();
});

test("a link followed by keyboard starts its program and focuses the terminal; other starts leave the focus", async () => {
  const { page } = await openProgram(env, "stackmenu");
  await page.focus('#programs a[href="#datecalc"]');
  await press(page, "Enter");
  await waitFor(page, "datecalc chosen", () => window.lernprogramme.session?.program.name === "datecalc");
  await settled(page);
  assert.equal((await focused(page)).name, "terminal");
  assert.equal(await page.$eval("#programs [aria-current=page]", (link) => link.textContent), "datecalc");

  // The address changed by something else than the learner's choice.
  await page.focus("#theme");
  await page.evaluate(() => (location.hash = "#fibloop"));
  await waitFor(page, "fibloop shown", () => window.lernprogramme.session?.program.name === "fibloop");
  await settled(page);
  assert.equal((await focused(page)).name, "theme");

  await page.focus("#restart");
  await press(page, "Enter");
  await waitFor(page, "fibloop started afresh, the terminal focused", () => window.lernprogramme.session?.program.name === "fibloop" && document.activeElement.closest("#terminal"));
  await page.close();
});
