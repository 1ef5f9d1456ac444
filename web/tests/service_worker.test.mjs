// The service worker across a change of the site, on a copy of the site served as a host
// would serve it: a visit fills one cache per group of files; after a build that changed one
// page file, the next visit installs the new worker, which serves the changed file and deletes
// that group's old cache, while the packages' caches, whose files did not change, stay.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { appendFileSync, cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { chromium, launch, serve, settled, siteFolder, waitFor, watch } from "./harness.mjs";

const source = process.env.LERNPROGRAMME_SOURCE;
const env = {};

before(async () => {
  if (!chromium() || !source) {
    console.log("SKIPPED: no Chromium (set CHROMIUM) or no LERNPROGRAMME_SOURCE");
    process.exit(77);
  }
  env.site = mkdtempSync(join(tmpdir(), "lernprogramme-site-"));
  // The learner's objects and the one-file page are large and play no part here.
  const from = siteFolder();
  cpSync(from, env.site, { recursive: true, filter: (path) => !/^\/(learner|lernprogramme\.html)$/.test(path.slice(from.length)) });
  writeWorker();
  env.server = await serve(env.site);
  env.chrome = await launch();
});

after(async () => {
  await env.chrome?.close();
  await env.server?.close();
  if (env.site) rmSync(env.site, { recursive: true, force: true });
});

/** sw.js for the copy as it now is, as the build's last step writes it. */
function writeWorker() {
  const run = spawnSync(process.execPath, [join(source, "web/sw_build.mjs"), env.site, join(env.site, "sw.js")], { encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);
}

const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).sort());

test("a changed page file reaches the next visit, its old cache is deleted, the packages' caches stay", async () => {
  const page = await env.chrome.browser.newPage();
  const { errors } = await watch(page);
  await page.goto(`${env.server.url}index.html#datecalc`);
  await settled(page);
  await waitFor(page, "the service worker controlling the page", () => navigator.serviceWorker.controller !== null);
  const first = await cacheNames(page);
  const siteCache = first.find((name) => name.startsWith("lernprogramme-site-"));
  assert.ok(siteCache, `no cache of the page's files among ${first}`);
  assert.ok(first.some((name) => name.startsWith("lernprogramme-vendor-xterm-")), `no cache of xterm among ${first}`);
  const cachedStyle = await page.evaluate(async () => (await caches.match(new URL("style.css", location.href))).text());

  appendFileSync(join(env.site, "style.css"), "\n/* a later build */\n");
  writeWorker();
  // The browser looks for a new worker on navigation; the new one takes over and clears up.
  await page.reload();
  await waitFor(page, "the new service worker to delete the old cache", async (old) => !(await caches.keys()).includes(old), { args: [siteCache], polling: 100 });
  await page.reload();
  await settled(page);
  const style = await page.evaluate(async () => (await fetch("style.css")).text());
  assert.equal(style, `${cachedStyle}\n/* a later build */\n`);
  const second = await cacheNames(page);
  assert.deepEqual(
    second.filter((name) => !name.startsWith("lernprogramme-site-")),
    first.filter((name) => !name.startsWith("lernprogramme-site-")),
  );
  assert.equal(second.filter((name) => name.startsWith("lernprogramme-site-")).length, 1);
  assert.deepEqual(errors, []);
  await page.close();
});
