// The programs without a menu load and answer in the page as their golden cases say; the
// fragment names the program, the chooser switches it, Restart starts it afresh.
import assert from "node:assert/strict";
import { test } from "node:test";
import { foreignRequests, openProgram, screen, settled, statusLine, typeLine, withBrowser } from "./harness.mjs";
import { readCase, screenLines } from "./reference.mjs";

const env = withBrowser();

/** A golden case's standard output. */
const goldenStdout = (program, name) => readCase(program, name).stdout;

// Each table program's whole output is its screen; stacksort draws pictures beside it.
for (const [program, name] of [["fibloop", "table"], ["Fakultaet", "table"], ["stacksort", "listing"]]) {
  test(`${program} writes its table`, async () => {
    const { page, requests, errors } = await openProgram(env, program);
    assert.deepEqual(await screen(page), screenLines(goldenStdout(program, name)));
    assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
    assert.deepEqual(errors, []);
    assert.deepEqual(foreignRequests(env, requests), []);
    await page.close();
  });
}

test("Fibonacci's table appears line by line while it is computed", async () => {
  const page = await env.browser.newPage();
  await page.goto(`${env.url}index.html#Fibonacci`);
  const seen = new Set();
  await page.waitForFunction(() => window.lernprogramme?.session);
  while (await page.evaluate(() => window.lernprogramme.session.busy)) {
    seen.add((await screen(page)).length);
    await new Promise((done) => setTimeout(done, 20));
  }
  await settled(page);
  assert.deepEqual(await screen(page), screenLines(goldenStdout("Fibonacci", "table")));
  assert.ok([...seen].some((count) => count > 1 && count < 43), `partial tables seen: ${[...seen]}`);
  assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
  await page.close();
});

// A program that reads: what is typed is echoed after the prompt that asked for it.
const dialogues = [
  { program: "datecalc", name: "christmas_2010", typed: [["(dd-mm-yyyy): ", "24.12.2010"]] },
  { program: "rostersort", name: "answer_n", typed: [["löschen willst: ", "54879"], ["(j/n) ", "n"]] },
];
for (const { program, name, typed } of dialogues) {
  test(`${program} answers what is typed as in ${name}.case`, async () => {
    const { page } = await openProgram(env, program);
    let expected = goldenStdout(program, name);
    for (const [prompt, line] of typed) {
      await typeLine(page, line);
      expected = expected.replace(prompt, `${prompt}${line}\n`);
    }
    assert.deepEqual(await screen(page), screenLines(expected).map(expandTabs));
    assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
    await page.close();
  });
}

/** `line` as a terminal shows it: each tab moves on to the next multiple of 8 columns. */
function expandTabs(line) {
  let shown = "";
  for (const char of line) shown += char === "\t" ? " ".repeat(8 - (shown.length % 8)) : char;
  return shown;
}

test("the fragment names the program; the chooser and Restart start one afresh", async () => {
  const { page } = await openProgram(env, "stackmenu");
  const fresh = await page.$eval("#timeline-label", (label) => label.textContent);
  assert.equal(await page.$eval("#programs [aria-current=page]", (link) => link.textContent), "stackmenu");
  assert.match((await screen(page))[0], /Stack selbst fuellen/);
  await typeLine(page, "n");
  await page.click('#programs a[href="#dlistmenu"]');
  await page.waitForFunction(() => location.hash === "#dlistmenu" && window.lernprogramme.session?.program.name === "dlistmenu");
  await settled(page);
  assert.deepEqual(await screen(page), ["Wollen sie die Liste selbst fuellen? (j)/(n) "]);
  await typeLine(page, "n");
  assert.notEqual(await page.$eval("#timeline-label", (label) => label.textContent), fresh);
  const session = await page.evaluate(() => window.lernprogramme.session.id);
  await page.click("#restart");
  await page.waitForFunction((old) => window.lernprogramme.session?.id > old, {}, session);
  await settled(page);
  assert.deepEqual(await screen(page), ["Wollen sie die Liste selbst fuellen? (j)/(n) "]);
  assert.equal(await page.$eval("#timeline-label", (label) => label.textContent), fresh);
  await page.close();
});

test("switching programs while Fibonacci still computes leaves none of its table behind", async () => {
  const page = await env.browser.newPage();
  await page.goto(`${env.url}index.html#Fibonacci`);
  await page.waitForFunction(() => window.lernprogramme?.session?.busy && window.lernprogramme.term.buffer.active.length > 0);
  await page.click('#programs a[href="#dlistmenu"]');
  await page.waitForFunction(() => window.lernprogramme.session?.program.name === "dlistmenu");
  await settled(page);
  // Long enough for the old table to have finished, had its worker gone on.
  await new Promise((done) => setTimeout(done, 3000));
  assert.deepEqual(await screen(page), ["Wollen sie die Liste selbst fuellen? (j)/(n) "]);
  await typeLine(page, "n");
  assert.equal((await screen(page))[2], "Menue:");
  await page.close();
});
