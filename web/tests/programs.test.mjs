// Every program of the site's list starts in the page; the programs without a menu answer as
// their golden cases say; the fragment names the program, the chooser switches it, Restart
// starts it afresh.
import assert from "node:assert/strict";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { assertClean, closeClean, noteProgramWorkers, openProgram, screen, settled, sharedPage, siteFolder, sitePrograms, statusLine, typeLine, waitFor, watch, withBrowser } from "./harness.mjs";
import { expandTabs, readCase, runReference, screenLines, source } from "./reference.mjs";

const env = withBrowser();

test("no script of the site names a source map the site lacks", () => {
  const scripts = readdirSync(siteFolder(), { recursive: true }).filter((file) => /\.m?js$/.test(file));
  assert.ok(scripts.length > 0);
  for (const file of scripts) {
    const path = join(siteFolder(), file);
    for (const [, map] of readFileSync(path, "utf8").matchAll(/^\/\/# sourceMappingURL=(\S+)/gm)) {
      assert.ok(existsSync(join(dirname(path), map)), `${file} names ${map}`);
    }
  }
});

/** A golden case's standard output. */
const goldenStdout = (program, name) => readCase(program, name).stdout;

// The programs whose whole output is their table, and the golden case that holds it.
const TABLES = { fibloop: "table", Fakultaet: "table", stacksort: "listing", Fibonacci: "table" };

/** Notes in `page`, from its start, how many lines the terminal holds each time it has drawn output. */
function countDrawnLines(page) {
  return page.evaluateOnNewDocument(() => {
    window.drawnLines = [];
    addEventListener("lernprogramme:shown", () => {
      const buffer = window.lernprogramme.term.buffer.active;
      let lines = buffer.length;
      while (lines > 0 && buffer.getLine(lines - 1).translateToString(true) === "") lines--;
      window.drawnLines.push(lines);
    });
  });
}

// Each program in programs.json, so a program added to the build is tested here too: the page
// names it, starts it with the screen its own run on no input begins with, fetches its module
// and Graphviz only once there is a picture to draw, and writes nothing to the console. A table
// program's whole output is its screen (stacksort draws pictures beside it), and Fibonacci's
// table appears line by line while it is computed.
for (const program of sitePrograms()) {
  test(`${program.name}: in the page, started with its first screen, nothing loaded it does not need`, async () => {
    const page = await env.browser.newPage();
    await page.setViewport({ width: 1500, height: 900 });
    const seen = await watch(page);
    await countDrawnLines(page);
    await page.goto(`${env.url}index.html#${program.name}`);
    await settled(page);
    const opened = { page, ...seen };
    const { requests } = opened;
    assert.ok(await page.evaluate((title) => document.body.textContent.includes(title), program.title), program.title);
    const shown = (await screen(page)).join("\n");
    const whole = screenLines(runReference(env.site, program.name, "")).map(expandTabs).join("\n");
    assert.ok(shown !== "" && whole.startsWith(shown), `${JSON.stringify(shown)} does not begin ${JSON.stringify(whole)}`);
    const path = (url) => new URL(url).pathname;
    assert.deepEqual(requests.map(path).filter((file) => file.endsWith(".wasm")), [`/programs/${program.module}.wasm`]);
    const drawn = await page.evaluate(() => window.lernprogramme.view.pictures.length > 0);
    assert.ok(program.pictures || !drawn, "a picture from a program that draws none");
    assert.equal(requests.map(path).some((file) => file.startsWith("/vendor/viz/")), drawn, "Graphviz fetched, with the first picture");
    if (Object.hasOwn(TABLES, program.name)) {
      assert.deepEqual(await screen(page), screenLines(goldenStdout(program.name, TABLES[program.name])), "the whole table");
      assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
    }
    if (program.name === "Fibonacci") {
      const counts = await page.evaluate(() => window.drawnLines);
      assert.ok(counts.some((count) => count > 1 && count < 43), `partial tables seen: ${counts}`);
    }
    await closeClean(env, opened);
  });
}

// A program that reads: what is typed is echoed after the prompt that asked for it, and what
// it writes to standard error follows its standard output on the screen (a refusal's).
const dialogues = [
  { program: "datecalc", name: "christmas_2010", typed: [["(dd-mm-yyyy): ", "24.12.2010"]] },
  { program: "datecalc", name: "error_text", typed: [["(dd-mm-yyyy): ", "heute"]] },
  { program: "rostersort", name: "answer_n", typed: [["löschen willst: ", "54879"], ["(j/n) ", "n"]] },
];
// One tab for all of them, each program started afresh in it.
const fresh = sharedPage(env);
for (const { program, name, typed } of dialogues) {
  test(`${program} answers what is typed as in ${name}.case`, async () => {
    const opened = await fresh(program);
    const { page } = opened;
    const golden = readCase(program, name);
    let expected = golden.stdout;
    for (const [prompt, line] of typed) {
      await typeLine(page, line);
      expected = expected.replace(prompt, `${prompt}${line}\n`);
    }
    assert.deepEqual(await screen(page), screenLines(expected + golden.stderr).map(expandTabs));
    const status = await statusLine(page);
    assert.match(status.text, new RegExp(`beendet, Exit-Status ${golden.status}\\.$`));
    assert.equal(status.state, "ended");
    assertClean(env, opened);
  });
}

test("the footer names the project's version, the one the root CMakeLists.txt gives", async () => {
  const { VERSION } = /project\([^)]*\bVERSION\s+(?<VERSION>[\d.]+)/.exec(readFileSync(join(source, "CMakeLists.txt"), "utf8")).groups;
  const opened = await fresh("datecalc");
  await waitFor(opened.page, "the version in the footer", () => /\d/.test(document.querySelector("#site-version").textContent), { polling: "mutation" });
  assert.equal(await opened.page.$eval("#site-version", (line) => line.textContent), `Lernprogramme ${VERSION}`);
  assertClean(env, opened);
});

test("the fragment names the program; the chooser and Restart start one afresh", async () => {
  const opened = await openProgram(env, "stackmenu");
  const { page } = opened;
  const fresh = await page.$eval("#timeline-label", (label) => label.textContent);
  assert.equal(await page.$eval("#programs [aria-current=page]", (link) => link.textContent), "stackmenu");
  assert.match((await screen(page))[0], /Stack selbst fuellen/);
  await typeLine(page, "n");
  await page.click('#programs a[href="#dlistmenu"]');
  await waitFor(page, "dlistmenu chosen", () => location.hash === "#dlistmenu" && window.lernprogramme.session?.program.name === "dlistmenu");
  await settled(page);
  assert.deepEqual(await screen(page), ["Wollen sie die Liste selbst fuellen? (j)/(n) "]);
  await typeLine(page, "n");
  assert.notEqual(await page.$eval("#timeline-label", (label) => label.textContent), fresh);
  const session = await page.evaluate(() => window.lernprogramme.session.id);
  await page.click("#restart");
  await waitFor(page, "a new session after Neu starten", (old) => window.lernprogramme.session?.id > old, { args: [session] });
  await settled(page);
  assert.deepEqual(await screen(page), ["Wollen sie die Liste selbst fuellen? (j)/(n) "]);
  assert.equal(await page.$eval("#timeline-label", (label) => label.textContent), fresh);
  await closeClean(env, opened);
});

test("switching programs while Fibonacci still computes leaves none of its table behind", async () => {
  const page = await env.browser.newPage();
  const seen = await watch(page);
  await noteProgramWorkers(page);
  await page.goto(`${env.url}index.html#Fibonacci`);
  await waitFor(page, "Fibonacci computing with output on the screen", () => window.lernprogramme?.session?.busy && window.lernprogramme.term.buffer.active.length > 0);
  await page.click('#programs a[href="#dlistmenu"]');
  await waitFor(page, "dlistmenu chosen", () => window.lernprogramme.session?.program.name === "dlistmenu");
  await settled(page);
  // Fibonacci's worker can write no more: it was ended, or it had told the end of its run.
  await waitFor(page, "Fibonacci's worker ended or done", () => {
    const fibonacci = window.programWorkers[0];
    return fibonacci.terminated || fibonacci.posted.includes("pictures");
  });
  await settled(page);
  assert.deepEqual(await screen(page), ["Wollen sie die Liste selbst fuellen? (j)/(n) "]);
  await typeLine(page, "n");
  assert.equal((await screen(page))[2], "Menue:");
  await closeClean(env, { page, ...seen });
});
