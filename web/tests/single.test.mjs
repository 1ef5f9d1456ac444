// The site as one file, opened from file:// as by a double-click: it runs the programs and
// draws their pictures with nothing but what it carries.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { test } from "node:test";
import { closeClean, pictureText, screen, settled, typeLine, waitFor, watch, withBrowser } from "./harness.mjs";
import { expectedRecords } from "./reference.mjs";

const env = withBrowser();

test("lernprogramme.html from file:// runs dlistmenu and draws its list", async () => {
  const page = await env.browser.newPage();
  const watched = await watch(page);
  const file = pathToFileURL(join(env.site, "lernprogramme.html")).href;
  await page.goto(`${file}#dlistmenu`);
  await settled(page);
  await typeLine(page, "n");
  await typeLine(page, "2");
  assert.deepEqual((await screen(page)).slice(0, 3), ["Wollen sie die Liste selbst fuellen? (j)/(n) n", "", "Menue:"]);
  const { next, prev } = await pictureText(page);
  assert.deepEqual({ next, prev }, await expectedRecords(env.site, "dlistmenu", "n\n2\n"));
  // The version the site says of itself, from the page itself; no Prüfen, no compiler.
  const { version } = JSON.parse(readFileSync(join(env.site, "site.json"), "utf8"));
  await waitFor(page, "the version in the footer", () => /\d/.test(document.querySelector("#site-version").textContent), { polling: "mutation" });
  assert.equal(await page.$eval("#site-version", (line) => line.textContent), `Lernprogramme ${version}`);
  assert.deepEqual(await page.evaluate(() => [document.querySelector("#pruefen-panel").hidden, document.querySelector("#editor-controls").hidden]), [true, true]);
  await closeClean(env, { page, ...watched }, (url) => url === `${file}#dlistmenu` || url === file || url.startsWith("blob:"));
});
