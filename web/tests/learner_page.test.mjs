// A learner's own List.cpp in the page, in one page load, as a learner goes: nothing of the
// compiler is fetched before they ask for it; an edit outlasts a reload and "Zurücksetzen"
// undoes it; a typo is marked in the editor and told in colour in the terminal; List.cpp
// without `head->prev = elem;` runs and its picture draws the broken link red, and a remove
// through the missing prev ends with a German message naming the function; an endless loop is
// stopped. The compiler starts once, for all of them. The README's picture of the red link is
// taken here, into $LERNPROGRAMME_SCREENSHOT_DIR (docs/ holds a copy).
import assert from "node:assert/strict";
import { readFileSync, rmSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { closeClean, download, openProgram, screen, settled, statusLine, typeLine, waitFor, withBrowser, within } from "./harness.mjs";
import { source } from "./reference.mjs";

const env = withBrowser();
const folder = process.env.LERNPROGRAMME_SCREENSHOT_DIR ?? process.cwd();
const LIST = "dlistmenu/List.cpp";
const original = readFileSync(join(source, LIST), "utf8");

/** List.cpp with `from` replaced by `to`: `from` must be there, or the step tests nothing. */
function edited(from, to) {
  assert.ok(original.includes(from), `List.cpp has no ${JSON.stringify(from)}`);
  return original.replace(from, to);
}

/** The 1-based line of List.cpp that holds `text`. */
const lineOf = (text) => original.split("\n").findIndex((line) => line.includes(text)) + 1;

/** Whether `url` is one of the compiler's files, its worker's or the learner's prebuilt files. */
const compilerFile = (url) => /^\/(learner|vendor\/clang)\/|\/src\/learner\/build(_worker)?\.js$/.test(new URL(url).pathname);

/** Clicks "Übersetzen und starten" and waits for the build and, if it runs, the first prompt. */
async function buildAndStart(page) {
  await page.click("#build");
  // The button is off while the build is under way, the page's own sign that it is done.
  assert.ok(await page.$eval("#build", (button) => button.disabled), "the button is off during the build");
  // The first build loads the compiler, tens of megabytes.
  await waitFor(page, "the build to finish", () => !document.querySelector("#build").disabled, { timeout: 180000, polling: "mutation" });
  const text = await page.$eval("#build-status", (element) => element.textContent);
  if (text.startsWith("Dein eigenes Programm")) await settled(page);
  return text;
}

/** Waits for the editor to show `text`. */
async function shows(page, text) {
  await waitFor(page, `the editor to show ${JSON.stringify(text.slice(-40))} at its end`, (wanted) => window.lernprogramme.sources.view?.state.doc.toString() === wanted, {
    args: [text],
  }).catch(async () => assert.fail(`the editor shows ${JSON.stringify(await page.evaluate(() => window.lernprogramme.sources.view?.state.doc.toString()))}`));
}

/** The edges of the picture on show drawn in the broken-link red, as "from->to" of their titles. */
function redEdges(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("#picture svg g.edge")]
      .filter((edge) => [...edge.querySelectorAll("path, polygon")].some((part) => part.getAttribute("stroke")?.toLowerCase() === "#d00000"))
      .map((edge) => edge.querySelector("title")?.textContent),
  );
}

/** The terminal's first line holding `text` and the colour its first cell has there. */
function colourAt(page, text) {
  return page.evaluate((wanted) => {
    const buffer = window.lernprogramme.term.buffer.active;
    for (let i = 0; i < buffer.length; i++) {
      const line = buffer.getLine(i);
      const at = line.translateToString(true).indexOf(wanted);
      if (at === -1) continue;
      const cell = line.getCell(at);
      return { palette: cell.isFgPalette(), colour: cell.getFgColor(), line: line.translateToString(true) };
    }
    return null;
  }, text);
}

/** The editor's error markers: their line, column and the text they cover. */
function errorMarkers(page) {
  return page.evaluate(() => {
    const view = window.lernprogramme.sources.view;
    return [...document.querySelectorAll("#source-view .cm-lintRange-error")].map((range) => {
      const at = view.posAtDOM(range);
      const line = view.state.doc.lineAt(at);
      return { line: line.number, column: at - line.from + 1, text: range.textContent };
    });
  });
}

test("a learner's own List.cpp: edited, kept, compiled, drawn, its faults named", async (t) => {
  const opened = await openProgram(env, "dlistmenu");
  const { page, requests } = opened;
  await waitFor(page, "the editor and its controls", () => !document.querySelector("#editor-controls").hidden && window.lernprogramme.sources.view);

  await t.test("nothing of the compiler is fetched before the first build", async () => {
    assert.deepEqual(requests.filter(compilerFile), []);
  });

  await t.test("an edit typed into List.cpp is saved by Herunterladen and outlasts a reload; Zurücksetzen restores the original", async () => {
    await page.click("#source-tabs button[title='dlistmenu/List.cpp']");
    await page.click("#source-view .cm-content");
    await page.keyboard.down("Control");
    await page.keyboard.press("End");
    await page.keyboard.up("Control");
    await page.keyboard.type("// meine Notiz");
    assert.equal(await page.evaluate((path) => window.lernprogramme.source(path), LIST), `${original}// meine Notiz`);
    // Ctrl+Z takes it back, Ctrl+Shift+Z brings it again.
    await page.keyboard.down("Control");
    await page.keyboard.press("z");
    assert.equal(await page.evaluate((path) => window.lernprogramme.source(path), LIST), original);
    await page.keyboard.down("Shift");
    await page.keyboard.press("z");
    await page.keyboard.up("Shift");
    await page.keyboard.up("Control");
    // Herunterladen saves the file on show as it stands, under its own name.
    const saved = await download(page, () => page.click("#download-source"));
    assert.match(saved, /\/List\.cpp$/);
    assert.equal(readFileSync(saved, "utf8"), `${original}// meine Notiz`);
    rmSync(dirname(saved), { recursive: true, force: true });
    await page.reload();
    await settled(page);
    const kept = `${original}// meine Notiz`;
    await shows(page, kept);
    await page.click("#reset-sources");
    await settled(page);
    await shows(page, original);
    assert.equal(await page.evaluate((path) => localStorage.getItem(`lernprogramme.edit.${path}`), LIST), null);
    assert.deepEqual(requests.filter(compilerFile), []);
  });

  await t.test("a typo: the marker at its line and column, the compiler's coloured message in the terminal", async () => {
    await page.evaluate((path, text) => window.lernprogramme.setSource(path, text), LIST, edited("head->prev = elem;", "head->prev = elme;"));
    const text = await buildAndStart(page);
    assert.match(text, /^Übersetzen fehlgeschlagen \(1 Fehler\)/);
    const line = lineOf("head->prev = elem;");
    const column = original.split("\n")[line - 1].indexOf("elem;") + 1;
    assert.deepEqual(await errorMarkers(page), [{ line, column, text: "elme" }]);
    const lines = await screen(page);
    assert.ok(lines.some((row) => row.includes(`dlistmenu/List.cpp:${line}:${column}: error: use of undeclared identifier 'elme'`)), lines.join("\n"));
    // clang's "error:" in red (ANSI 1 or its bright twin 9), as the terminal draws it.
    const colour = await colourAt(page, "error:");
    assert.ok(colour?.palette && [1, 9].includes(colour.colour), JSON.stringify(colour));
    assert.equal((await statusLine(page)).state, "crashed");
  });

  const broken = edited("head->prev = elem;", "");
  const student = (name, number) => ["1", name, "01.02.2003", "Weg 1", number];
  await t.test("the original List.cpp compiled in the page passes every case Prüfen runs, as our build does", async () => {
    // A comment makes it the learner's file, so the page's own build is what Prüfen checks.
    await page.evaluate((path, text) => window.lernprogramme.setSource(path, text), LIST, `// meine Liste\n${original}`);
    assert.match(await buildAndStart(page), /^Dein eigenes Programm/);
    const own = await page.evaluate(() => window.lernprogramme.check());
    await page.click("#original");
    await settled(page);
    const ours = await page.evaluate(() => window.lernprogramme.check());
    assert.ok(ours.total > 0);
    assert.deepEqual([own.passed, own.total], [ours.total, ours.total]);
  });

  await t.test("enqueuehead without head->prev = elem;: after the second choice 1 the picture draws the broken link red", async () => {
    await page.evaluate((path, text) => window.lernprogramme.setSource(path, text), LIST, broken);
    assert.match(await buildAndStart(page), /^Dein eigenes Programm, übersetzt in/);
    assert.deepEqual(await errorMarkers(page), []);
    assert.match((await statusLine(page)).text, /^Dein eigenes Programm: /);
    for (const line of ["j", ...student("Anna Alt", "111")]) await typeLine(page, line);
    assert.deepEqual(await redEdges(page), [], "one element: nothing is broken yet");
    for (const line of student("Bert Bau", "222")) await typeLine(page, line);
    assert.notDeepEqual(await redEdges(page), [], "the broken link is drawn red");
    const svg = await page.$eval("#picture svg", (element) => element.textContent);
    assert.match(svg, /der Weg über prev ab tail endet bei Anna Alt \(111\), aber head zeigt auf Bert Bau \(222\)/);
    const path = join(folder, "web-learner.png");
    await page.screenshot({ path });
    assert.ok(statSync(path).size > 10000, "a picture, not an empty page");
  });

  await t.test("a remove through the missing prev ends with the German message naming the function and line", async () => {
    for (const line of [...student("Cora Claus", "333"), "5", "222"]) await typeLine(page, line);
    const message = new RegExp(
      "Das Programm wurde angehalten: ein Nullzeiger wurde dereferenziert .*in der Funktion List::unlink\\(List::ListElem\\*\\) " +
        `\\(dlistmenu/List\\.cpp, Zeile ${lineOf("elem->prev->next = elem->next;")}\\)\\.`,
    );
    await waitFor(page, "the status line to say the program was stopped", () => document.querySelector("#status").textContent.includes("angehalten"), { polling: "mutation" });
    assert.match((await statusLine(page)).text, message);
    assert.ok((await screen(page)).some((row) => message.test(row.trim())), "the message is in the terminal too");
    // The pictures stop at the step before: no picture of memory read through address 0.
    const captions = await page.evaluate(() => window.lernprogramme.view.pictures.map((picture) => picture.call ?? null));
    assert.ok(!captions.includes("List::remove"), JSON.stringify(captions));
  });

  // Loops that never end, each stopped at its bound: remove's search that never steps on
  // (a number not in the list is looked for for ever) at the time bound; the forward listing
  // that never steps on, printing its first line again and again, at the bound of its output.
  const endless = [
    {
      bound: "time",
      from: "for (ListElem* elem = head; elem != nullptr; elem = elem->next)",
      to: "for (ListElem* elem = head; elem != nullptr; elem = head)",
      keys: "5\n999\n",
      message: /^Dein eigenes Programm: Das Programm wurde nach 5 s angehalten: Es lief zu lange/,
    },
    {
      bound: "output",
      from: "for (const ListElem* elem = head; elem != nullptr; elem = elem->next)",
      to: "for (const ListElem* elem = head; elem != nullptr; elem = head)",
      keys: "3\n",
      message: /^Dein eigenes Programm: Das Programm wurde angehalten: Es schrieb in einem Schritt mehr als 256 kB/,
    },
  ];
  for (const { bound, from, to, keys, message } of endless) {
    await t.test(`an endless loop is stopped at the ${bound} bound with a message`, async () => {
      await page.evaluate((path, text) => window.lernprogramme.setSource(path, text), LIST, edited(from, to));
      assert.match(await buildAndStart(page), /^Dein eigenes Programm/);
      for (const line of ["j", ...student("Anna Alt", "111")]) await typeLine(page, line);
      await page.focus("#terminal textarea");
      await page.keyboard.type(keys);
      await waitFor(page, `the program stopped at its ${bound} bound`, () => window.lernprogramme.session.over && document.querySelector("#status").textContent.includes("angehalten"));
      await settled(page);
      const status = await statusLine(page);
      assert.match(status.text, message);
      assert.equal(status.state, "crashed");
      const text = status.text.replace(/^Dein eigenes Programm: /, "");
      assert.ok((await screen(page)).some((row) => row.includes(text)), "the message is in the terminal too");
    });
  }

  await t.test("a file set by a script as the page opens, before the program's files are there, is the one shown and built", async () => {
    // As a teacher's script prepares an exercise: at once, not after the page has settled.
    // The program's files are held on their way until the script has set the file; they come
    // from the server, not from the browser's caches.
    const prepared = `${original}// vorbereitet\n`;
    await page.setBypassServiceWorker(true);
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
    const files = env.hold(/^\/src\/dlistmenu\//);
    try {
      // From elsewhere: the page's own address again would only change its fragment.
      await page.goto("about:blank");
      await page.goto(`${env.url}index.html#dlistmenu`, { waitUntil: "domcontentloaded" });
      await waitFor(page, "the page's script interface", () => window.lernprogramme?.setSource);
      const set = page.evaluate((path, text) => window.lernprogramme.setSource(path, text), LIST, prepared);
      await within(files.asked, "the page to ask for dlistmenu's files");
      files.release();
      assert.equal(await set, true);
    } finally {
      files.release();
      await cdp.send("Network.setCacheDisabled", { cacheDisabled: false });
      await cdp.detach();
      await page.setBypassServiceWorker(false);
    }
    await settled(page);
    await shows(page, prepared);
    assert.equal(await page.evaluate((path) => window.lernprogramme.source(path), LIST), prepared);
  });

  await t.test("Zurücksetzen brings back our program and the original files", async () => {
    await page.click("#reset-sources");
    await settled(page);
    assert.doesNotMatch((await statusLine(page)).text, /eigenes/);
    await shows(page, original);
    assert.equal(await page.evaluate((path) => window.lernprogramme.source(path), LIST), original);
    for (const line of ["n", "4"]) await typeLine(page, line);
    assert.ok((await screen(page)).some((row) => row.includes("Ewald Kuhlmann")));
  });

  // The editor's markers are data: images, no request beyond the site.
  await closeClean(env, opened, (url) => url.startsWith(env.url) || url.startsWith("data:"));
});
