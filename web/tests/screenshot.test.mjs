// The pictures of the page the README shows: dlistmenu with its list drawn, in the light and
// the dark scheme and on a phone, taken in the browser and written to
// $LERNPROGRAMME_SCREENSHOT_DIR (docs/ holds a copy of each).
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { assertClean, closeClean, openProgram, pictureText, sharedPage, typeLine, waitFor, withBrowser } from "./harness.mjs";

const folder = process.env.LERNPROGRAMME_SCREENSHOT_DIR ?? process.cwd();
const env = withBrowser();
const DESKTOP = { width: 1400, height: 820 };
// The two shots at the desktop's size share one tab.
const desktop = sharedPage(env, DESKTOP);

const shots = [
  { file: "web-dlistmenu.png", viewport: DESKTOP, scheme: "light", about: "its list drawn beside the terminal" },
  { file: "web-dark.png", viewport: DESKTOP, scheme: "dark", about: "in the dark colour scheme" },
  {
    file: "web-phone.png",
    viewport: { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 },
    scheme: "light",
    about: "on a phone, the picture below the terminal",
    fullPage: true,
  },
];

for (const { file, viewport, scheme, about, fullPage } of shots) {
  test(`dlistmenu in the page, ${about}`, async () => {
    const opened = viewport === DESKTOP ? await desktop("dlistmenu") : await openProgram(env, "dlistmenu", viewport);
    const { page } = opened;
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    await waitFor(page, `the ${scheme} colour scheme`, (wanted) => document.documentElement.dataset.theme === wanted, { args: [scheme] });
    for (const line of ["n", "6", "Anna Berg", "12.03.2001", "Lindenallee 5", "45678", "4"]) await typeLine(page, line);
    assert.equal((await pictureText(page)).next.length, 4);
    const path = join(folder, file);
    await page.screenshot({ path, fullPage });
    assert.ok(statSync(path).size > 10000, "a picture, not an empty page");
    if (viewport === DESKTOP) assertClean(env, opened);
    else await closeClean(env, opened);
  });
}
