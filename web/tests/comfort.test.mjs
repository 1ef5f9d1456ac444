// The learner's settings: the colour scheme follows the system until chosen, the font size
// grows the page, the terminal and the picture, both are kept over a reload; the dark
// scheme's pictures keep the contrast of every text against what it is drawn on.
import assert from "node:assert/strict";
import { test } from "node:test";
import { openProgram, settled, typeLine, waitFor, withBrowser } from "./harness.mjs";

const env = withBrowser();

function looks(page) {
  return page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    pressed: document.querySelector("#theme").getAttribute("aria-pressed"),
    page: getComputedStyle(document.body).backgroundColor,
    terminal: window.lernprogramme.term.options.theme.background,
    terminalFont: window.lernprogramme.term.options.fontSize,
    rootFont: getComputedStyle(document.documentElement).fontSize,
    shown: document.querySelector("#font-scale").textContent,
  }));
}

/** Waits for the page to have taken up the colour scheme `theme`. */
async function scheme(page, system, theme = system) {
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: system }]);
  await waitFor(page, `the ${theme} colour scheme`, (wanted) => document.documentElement.dataset.theme === wanted, { args: [theme] });
}

async function reload(page) {
  await page.reload();
  await settled(page);
}

test("the colour scheme: the system's first, then the learner's, kept over a reload", async () => {
  const { page } = await openProgram(env, "datecalc");
  await scheme(page, "dark");
  let now = await looks(page);
  assert.deepEqual([now.theme, now.pressed, now.page, now.terminal], ["dark", "true", "rgb(18, 18, 18)", "#0d0d0d"], "follows the system");
  await scheme(page, "light");
  now = await looks(page);
  assert.deepEqual([now.theme, now.pressed, now.terminal], ["light", "false", "#ffffff"]);

  await page.click("#theme");
  assert.equal((await looks(page)).theme, "dark", "chosen against the system");
  await reload(page);
  assert.equal((await looks(page)).theme, "dark", "kept over the reload");
  await page.click("#theme");
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
  await reload(page);
  assert.equal((await looks(page)).theme, "light", "the learner's light over the system's dark");
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

/** The smallest size, in CSS px, at which the picture draws a text. */
function leastPictureText(page) {
  return page.evaluate(() =>
    Math.min(...[...document.querySelectorAll("#picture svg text")].map((text) => Number(text.getAttribute("font-size")) * text.getScreenCTM().a)),
  );
}

test("the font size: page, terminal and picture follow it; kept over a reload", async () => {
  const { page } = await openProgram(env, "dlistmenu");
  await typeLine(page, "n");
  const at100 = await looks(page);
  assert.deepEqual([at100.shown, at100.rootFont, at100.terminalFont], ["100 %", "16px", 14]);
  const picture100 = await leastPictureText(page);
  await page.click("#font-smaller");
  assert.equal((await looks(page)).shown, "100 %", "no smaller than the browser's own size");
  await page.click("#font-larger");
  await page.click("#font-larger");
  const at150 = await looks(page);
  assert.deepEqual([at150.shown, at150.rootFont, at150.terminalFont], ["150 %", "24px", 21]);
  assert.ok((await leastPictureText(page)) >= Math.max(16.5, picture100) - 1e-6, "the picture grew");
  await reload(page);
  assert.equal((await looks(page)).terminalFont, 21, "kept over the reload");
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

/** Each text of the picture: the contrast of its fill against the filled shape under its middle. */
function textContrasts(page) {
  return page.evaluate(() => {
    const rgb = (colour) => colour.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
    const channel = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
    const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    const svg = document.querySelector("#picture svg");
    const shapes = [...svg.querySelectorAll("polygon, ellipse, rect, path")].filter((shape) => getComputedStyle(shape).fill !== "none");
    const contains = (box, x, y) => x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
    return [...svg.querySelectorAll("text")].map((text) => {
      // The last filled shape around the text's middle is the one painted under it.
      const box = text.getBBox();
      const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
      const under = shapes.filter((shape) => shape.compareDocumentPosition(text) & Node.DOCUMENT_POSITION_FOLLOWING && contains(shape.getBBox(), x, y)).at(-1);
      const [a, b] = [luminance(rgb(getComputedStyle(text).fill)), luminance(rgb(getComputedStyle(under).fill))];
      return { text: text.textContent, ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) };
    });
  });
}

test("dark pictures: every text keeps its contrast", async () => {
  for (const [program, lines] of [["dlistmenu", ["n"]], ["stacksort", []]]) {
    const { page } = await openProgram(env, program, { width: 1500, height: 900 });
    for (const line of lines) await typeLine(page, line);
    await scheme(page, "light");
    const light = await textContrasts(page);
    await scheme(page, "dark");
    const dark = await textContrasts(page);
    assert.ok(light.length > 5);
    assert.deepEqual(
      dark.filter(({ ratio }, i) => Math.abs(ratio / light[i].ratio - 1) > 0.03),
      [],
      `${program}: light ratios ${light.map(({ ratio }) => ratio.toFixed(2))}`,
    );
    // Text drawn dark on light stays apart from its ground: not the same colour twice.
    assert.ok(dark.every(({ ratio }) => ratio > 1.5));
    await page.close();
  }
});
