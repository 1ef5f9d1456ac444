// The licence page, as a reader follows it: every package's file and every full text it links
// to is there, the compiler's and Pyodide's licences among them, and the full texts of the
// licences they name but do not carry come from this system's copies where it has them.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { test } from "node:test";
import { closeClean, watch, withBrowser } from "./harness.mjs";

const env = withBrowser();

test("the licence page links every licence file, the compiler's, Pyodide's and their full texts", async () => {
  const page = await env.browser.newPage();
  const watched = await watch(page);
  await page.goto(`${env.url}licenses/`);
  const items = await page.$$eval("li", (lis) => lis.map((li) => ({ text: li.textContent, href: li.querySelector("a")?.href ?? null })));
  const texts = {};
  // Fetched from the page: a text file opened as a document would have the browser ask for
  // the site's favicon.ico, which the site does not have.
  for (const { text, href } of items.filter((item) => item.href)) {
    const { status, body } = await page.evaluate(async (url) => {
      const response = await fetch(url);
      return { status: response.status, body: await response.text() };
    }, href);
    assert.equal(status, 200, text);
    texts[text.split(":")[0]] = body;
  }
  const named = (start) => Object.keys(texts).find((key) => key.startsWith(start));
  assert.match(texts[named("@yowasp/clang")], /SPDX-License-Identifier: Apache-2\.0 WITH LLVM-exception/);
  assert.match(texts[named("pyodide")], /MPL-2\.0/);
  assert.match(texts[named("@codemirror/view")], /MIT License/);
  // Debian keeps these texts; elsewhere the page says it has none.
  const full = [
    ["Apache-2.0", "/usr/share/common-licenses/Apache-2.0", /TERMS AND CONDITIONS FOR USE, REPRODUCTION, AND DISTRIBUTION/],
    ["MPL-2.0", "/usr/share/common-licenses/MPL-2.0", /Mozilla Public License Version 2\.0/],
    ["LLVM-exception", "/usr/share/doc/clang-14/copyright", /As an exception, if, as a result of your compiling your source code/],
  ];
  for (const [id, source, words] of full) {
    if (existsSync(source)) assert.match(texts[id] ?? "", words, id);
    else assert.ok(items.some(({ text }) => text === `${id}: auf diesem System nicht gefunden`), id);
  }
  await closeClean(env, { page, ...watched });
});
