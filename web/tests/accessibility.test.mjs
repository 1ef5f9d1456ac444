// What assistive technology gets: axe-core finds nothing in any state of the page (loading,
// running, a picture shown, the timeline moved back, the program ended, every program, the
// dark scheme), and the accessibility tree holds what the program wrote.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { test } from "node:test";
import { endInput, holdingPrograms, openProgram, screen, settled, sitePrograms, typeLine, waitFor, withBrowser } from "./harness.mjs";

const env = withBrowser();
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const programs = sitePrograms().map((program) => program.name);

/** axe-core's violations of every rule it has, best practices and WCAG 2.2 AA included. */
async function violations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.evaluate(axeSource);
  const found = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"], rules: { "target-size": { enabled: true } } });
    return result.violations.map(({ id, impact, nodes }) => ({ id, impact, nodes: nodes.map((node) => node.target.join(" ")) }));
  });
  return found;
}

async function assertClean(page, state) {
  assert.deepEqual(await violations(page), [], state);
}

test("axe-core: no violations while loading, running, with a picture, moved back, ended", async () => {
  const page = await env.browser.newPage();
  await page.setViewport({ width: 1500, height: 900 });
  // The programs' modules are held back until released: the page shows that it loads.
  const slow = await holdingPrograms(env.url);
  await page.goto(`${slow.url}index.html#dlistmenu`);
  await waitFor(page, "the status line saying the program loads", () => document.querySelector("#status")?.dataset.state === "loading", { polling: "mutation" });
  await assertClean(page, "loading");
  slow.release();
  await settled(page);
  await assertClean(page, "running, waiting for input");
  for (const line of ["n", "5", "23456"]) await typeLine(page, line);
  await assertClean(page, "a picture shown");
  await page.click("#timeline-back");
  await assertClean(page, "the timeline moved back");
  await page.click("#picture-whole");
  await assertClean(page, "the whole picture");
  await typeLine(page, "7");
  assert.equal(await page.$eval("#status", (status) => status.dataset.state), "ended");
  await assertClean(page, "ended");
  await page.close();
  await slow.close();
});

/** Switches the system's colour scheme to `scheme` and waits for the page to follow it. */
async function useScheme(page, scheme) {
  await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
  await waitFor(page, `the ${scheme} colour scheme`, (wanted) => document.documentElement.dataset.theme === wanted, { args: [scheme] });
}

test("axe-core: no violations in every program, in both colour schemes", async () => {
  const page = await env.browser.newPage();
  await page.setViewport({ width: 1200, height: 800 });
  await page.goto(`${env.url}index.html#${programs.at(-1)}`);
  await settled(page);
  for (const program of programs) {
    // Each chosen as the learner does, from the links, and seen in both schemes.
    await page.click(`#programs a[href="#${program}"]`);
    await waitFor(page, `${program} chosen`, (wanted) => window.lernprogramme.session?.program.name === wanted, { args: [program] });
    await settled(page);
    for (const scheme of ["light", "dark"]) {
      await useScheme(page, scheme);
      await assertClean(page, `${program}, ${scheme}`);
    }
  }
  await page.close();
});

test("axe-core: no violations on a phone and at 200 % zoom, with a picture that scrolls", async () => {
  for (const viewport of [
    { width: 390, height: 844, isMobile: true, hasTouch: true },
    { width: 640, height: 800 },
  ]) {
    const { page } = await openProgram(env, "dlistmenu", viewport);
    await typeLine(page, "n");
    assert.equal(await page.$eval("#picture-drawing", (panel) => panel.tabIndex), 0, "the picture scrolls in its panel");
    await assertClean(page, `${viewport.width}×${viewport.height}`);
    await page.close();
  }
});

/** The accessibility tree's text, depth first. */
async function accessibleText(page) {
  const snapshot = await page.accessibility.snapshot({ interestingOnly: false });
  const names = [];
  const walk = (node) => {
    if (node.name) names.push(node.name);
    for (const child of node.children ?? []) walk(child);
  };
  walk(snapshot);
  return names;
}

/**
 * Whether a name in the accessibility tree includes `text`, once the terminal's rows for screen
 * readers (which follow its screen a moment later) hold it.
 */
async function spoken(page, text) {
  await waitFor(page, `${JSON.stringify(text)} in the terminal's rows for screen readers`, (wanted) =>
    [...document.querySelectorAll("#terminal .xterm-accessibility-tree > div")].some((row) => row.textContent.includes(wanted)),
    { args: [text], polling: "mutation" },
  );
  return (await accessibleText(page)).some((name) => name.includes(text));
}

test("the accessibility tree holds the program's last line; the status line speaks of changes only", async () => {
  const { page } = await openProgram(env, "stackmenu");
  await page.evaluate(() => {
    const seen = [];
    new MutationObserver(() => seen.push(document.querySelector("#status").textContent)).observe(document.querySelector("#status"), {
      childList: true,
      characterData: true,
      subtree: true,
    });
    window.statusChanges = seen;
  });
  for (const line of ["j", "1", "Zoë Ärmel", "01.02.2003", "Weg 1", "111", "3"]) await typeLine(page, line);
  // The listing the last choice wrote, and the prompt after it.
  const lines = await screen(page);
  const listed = "Zoë Ärmel, MatNr. 111 geb. am 01.02.2003 wohnhaft in Weg 1";
  assert.ok(lines.includes(listed), lines.join("\n"));
  assert.ok(await spoken(page, listed), "the listing in the accessibility tree");
  assert.deepEqual(await page.evaluate(() => window.statusChanges), [], "no announcement after each Enter");
  await endInput(page);
  assert.ok(await spoken(page, "Ihre Wahl:"), "the last prompt");
  assert.equal((await page.evaluate(() => window.statusChanges)).length, 1, "one announcement: ended");
  await page.close();
});
