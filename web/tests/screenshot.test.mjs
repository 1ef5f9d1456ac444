// The picture of the page the README shows: dlistmenu with its list drawn, taken in the
// browser and written to $LERNPROGRAMME_SCREENSHOT_DIR/web-dlistmenu.png (docs/ holds a copy).
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { closeClean, openProgram, pictureText, typeLine, withBrowser } from "./harness.mjs";

const folder = process.env.LERNPROGRAMME_SCREENSHOT_DIR ?? process.cwd();
const env = withBrowser();

test("dlistmenu in the page, its list drawn beside the terminal", async () => {
  const opened = await openProgram(env, "dlistmenu", { width: 1400, height: 820 });
  const { page } = opened;
  for (const line of ["n", "6", "Anna Berg", "12.03.2001", "Lindenallee 5", "45678", "4"]) await typeLine(page, line);
  assert.equal((await pictureText(page)).next.length, 4);
  const file = join(folder, "web-dlistmenu.png");
  await page.screenshot({ path: file });
  assert.ok(statSync(file).size > 10000, "a picture, not an empty page");
  await closeClean(env, opened);
});
