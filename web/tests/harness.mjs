// What the browser tests and the benchmark share: the site served on 127.0.0.1, headless
// Chromium driven by puppeteer-core, and the page's terminal and picture read back.
import assert from "node:assert/strict";
import { createReadStream, existsSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { delimiter, extname, join, normalize, resolve } from "node:path";
import { after, before } from "node:test";
import puppeteer from "puppeteer-core";

/** The exit status CTest takes for a skipped test. */
const SKIPPED = 77;

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".txt": "text/plain; charset=utf-8",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

/** The site folder: the first argument, $LERNPROGRAMME_SITE, or build/web/site. */
export function siteFolder() {
  const folder = resolve(process.argv[2] ?? process.env.LERNPROGRAMME_SITE ?? "build/web/site");
  if (!existsSync(join(folder, "index.html"))) throw new Error(`no site in ${folder}`);
  if (!existsSync(join(folder, "programs.json"))) {
    throw new Error(`no programs.json in ${folder}: the build writes the list of programs there, beside them`);
  }
  return folder;
}

/** The programs of the site, in the chooser's order, as its programs.json lists them. */
export function sitePrograms(site = siteFolder()) {
  return JSON.parse(readFileSync(join(site, "programs.json"), "utf8"));
}

/**
 * Serves `folder` on a free port of 127.0.0.1; resolves to { url, close, sent, hold }, `sent()`
 * the bytes served so far. `replaced` maps a path to what is served in place of its file:
 * { status, type, body }. `hold(pattern)` holds back every request whose path matches until
 * its `release()`; its `asked` resolves with the first such request.
 */
export function serve(folder, replaced = {}) {
  let sent = 0;
  const holds = new Set();
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
    for (const held of [...holds].filter(({ pattern }) => pattern.test(path))) {
      held.heard();
      await held.released;
    }
    if (Object.hasOwn(replaced, path)) {
      const { status = 200, type, body } = replaced[path];
      sent += body?.length ?? 0;
      response.writeHead(status, { "Content-Type": type }).end(body);
      return;
    }
    let file = normalize(join(folder, path));
    if (file.startsWith(folder) && existsSync(file) && statSync(file).isDirectory()) file = join(file, "index.html");
    if (!file.startsWith(folder) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { "Content-Type": TYPES[extname(file)] ?? "application/octet-stream" });
    createReadStream(file)
      .on("data", (chunk) => {
        sent += chunk.length;
      })
      .pipe(response);
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      // A service worker still at work keeps its connections open: the tests are done.
      const close = () =>
        new Promise((closed) => {
          server.close(closed);
          server.closeAllConnections();
        });
      const hold = (pattern) => {
        const held = { pattern };
        held.asked = new Promise((heard) => (held.heard = heard));
        held.released = new Promise((released) => {
          held.release = () => {
            holds.delete(held);
            released();
          };
        });
        holds.add(held);
        return held;
      };
      done({ url: `http://127.0.0.1:${port}/`, close, sent: () => sent, hold });
    });
  });
}

/**
 * A server in front of the site at `site` (its URL) that holds back every program's module until
 * `release()`: the page loads, its program does not, until a test says so. Resolves to
 * { url, release, close }.
 */
export function holdingPrograms(site) {
  let release;
  const released = new Promise((done) => (release = done));
  const server = createServer(async (request, response) => {
    if (request.url.split("?")[0].endsWith(".wasm")) await released;
    const upstream = await fetch(new URL(request.url, site));
    response.writeHead(upstream.status, { "Content-Type": upstream.headers.get("Content-Type") ?? "application/octet-stream" });
    response.end(Buffer.from(await upstream.arrayBuffer()));
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () =>
      done({
        url: `http://127.0.0.1:${server.address().port}/`,
        release,
        // A service worker still at work keeps its connections open: the tests are done.
        close: () =>
          new Promise((closed) => {
            server.close(closed);
            server.closeAllConnections();
          }),
      }),
    );
  });
}

/** Chromium: $CHROMIUM, else /usr/bin/chromium, else chromium or chromium-browser on PATH. */
export function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  const folders = ["/usr/bin", ...(process.env.PATH ?? "").split(delimiter)];
  for (const folder of folders) {
    for (const name of ["chromium", "chromium-browser"]) {
      if (folder && existsSync(join(folder, name))) return join(folder, name);
    }
  }
  return undefined;
}

/** Launches headless Chromium with a fresh profile; resolves to { browser, close }. */
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "lernprogramme-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromium(), headless: true, args, pipe: true });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Serves the site and starts the browser; `close` stops both. `hold` is the server's (see serve). */
export async function start() {
  const site = siteFolder();
  const server = await serve(site);
  const chrome = await launch();
  return {
    site,
    url: server.url,
    served: server.sent,
    hold: server.hold,
    browser: chrome.browser,
    async close() {
      await chrome.close();
      await server.close();
    },
  };
}

/**
 * Records every request `page` makes, every error it throws or has refused, and every message
 * it writes to the console (a normal run writes none).
 */
export async function watch(page) {
  const requests = [];
  const errors = [];
  const messages = [];
  page.on("request", (request) => requests.push(request.url()));
  page.on("requestfailed", (request) => errors.push(`request failed: ${request.url()}`));
  page.on("response", (response) => {
    if (response.status() >= 400) errors.push(`${response.status()} for ${response.url()}`);
  });
  page.on("pageerror", (error) => errors.push(String(error)));
  page.on("console", (message) => messages.push(`${message.type()}: ${message.text()}`));
  // Whatever the Content-Security-Policy refuses counts as an error too.
  await page.exposeFunction("reportViolation", (text) => errors.push(text));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener("securitypolicyviolation", (event) =>
      window.reportViolation(`CSP refused ${event.blockedURI} (${event.violatedDirective})`),
    );
  });
  return { requests, errors, messages };
}

/** How long a wait may last before it fails, naming what it waited for: a page that hangs shows within it. */
export const WAIT_MS = 20000;

/** `promise`, or a failure naming `what` once `timeout` ms have gone by without it settling. */
export async function within(promise, what, timeout = WAIT_MS) {
  let timer;
  const late = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`waited ${timeout / 1000} s for ${what}`)), timeout);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

/** What the page shows of its state, for a wait that failed: the session, the status lines. */
async function pageState(page) {
  try {
    return await page.evaluate(() => {
      const session = window.lernprogramme?.session;
      const text = (selector) => document.querySelector(selector)?.textContent;
      return JSON.stringify({
        address: location.href,
        session: session && { program: session.program.name, state: session.state, running: session.running, busy: session.busy, drawing: session.editor.drawing, typed: session.typed },
        status: text("#status"),
        pruefen: text("#pruefen-status") || undefined,
        build: text("#build-status") || undefined,
      });
    });
  } catch (error) {
    return `not readable (${error.message})`;
  }
}

/**
 * Waits until `predicate(...args)` holds in `page`, checked as the page changes (its frames)
 * or every `polling` ms. After `timeout` ms it fails naming `what` and the page's state then;
 * a page that crashes or closes fails it at once.
 */
export async function waitFor(page, what, predicate, { timeout = WAIT_MS, polling = "raf", args = [] } = {}) {
  let gone;
  const lost = new Promise((_, fail) => {
    gone = () => fail(new Error(`the page went away while waiting for ${what}`));
    page.once("error", gone);
    page.once("close", gone);
  });
  try {
    await Promise.race([page.waitForFunction(predicate, { timeout, polling }, ...args), lost]);
  } catch (error) {
    if (error?.name !== "TimeoutError") throw error;
    throw new Error(`waited ${timeout / 1000} s for ${what}; the page then: ${await pageState(page)}`);
  } finally {
    page.off("error", gone);
    page.off("close", gone);
    lost.catch(() => {});
  }
}

/**
 * Notes in `page`, from its start, each program worker the page starts, in
 * `window.programWorkers`: the types of the messages it posts, and whether it was ended.
 */
export function noteProgramWorkers(page) {
  return page.evaluateOnNewDocument(() => {
    window.programWorkers = [];
    const PageWorker = Worker;
    window.Worker = class extends PageWorker {
      constructor(url, options) {
        super(url, options);
        if (!String(url).endsWith("/run/program_worker.js")) return;
        const noted = { posted: [], terminated: false };
        window.programWorkers.push(noted);
        this.addEventListener("message", ({ data }) => noted.posted.push(data.type));
        const terminate = this.terminate.bind(this);
        this.terminate = () => {
          noted.terminated = true;
          terminate();
        };
      }
    };
  });
}

/**
 * Opens the page at `#program` in a new tab, watched. Resolves once the program's first
 * run has ended or waits for input.
 */
export async function openProgram(env, program, viewport = { width: 1500, height: 900 }) {
  const page = await env.browser.newPage();
  await page.setViewport(viewport);
  const seen = await watch(page);
  await page.goto(`${env.url}index.html#${program}`);
  await settled(page);
  return { page, ...seen };
}

/**
 * Starts `program` afresh in `page`, which shows the page already: chosen from the address (the
 * session of the program on show before is kept, as the page keeps it; none of `program`'s),
 * and resolves once its first run is done. A test that needs no page of its own goes on so in
 * the page of the test before.
 */
export async function restartIn(page, program) {
  // A tab behind another gets no frames and no input: this one is in front again.
  await page.bringToFront();
  const old = await page.evaluate((name) => {
    sessionStorage.removeItem(`lernprogramme.session.${name}`);
    return window.lernprogramme.session?.id ?? 0;
  }, program);
  if (await page.evaluate((name) => window.lernprogramme.session?.program.name === name, program)) await page.click("#restart");
  else await page.evaluate((name) => (location.hash = name), program);
  await waitFor(page, `a new session of ${program}`, (id, name) => window.lernprogramme.session?.id > id && window.lernprogramme.session.program.name === name, { args: [old, program] });
  await settled(page);
}

/** Waits until no run is under way and the terminal has drawn everything written. */
export async function settled(page, timeout = WAIT_MS) {
  await waitFor(
    page,
    "the session to settle: no run under way, everything drawn",
    () => {
      const app = window.lernprogramme;
      return app?.session && !app.session.busy;
    },
    { timeout, polling: 20 },
  );
  await page.evaluate(() => new Promise((done) => window.lernprogramme.term.write("", done)));
}

/**
 * Lets `page` save downloads into a fresh folder, runs `action` (a click that saves a file) and
 * resolves to the saved file's path once the browser says the download is complete. The caller
 * removes the folder (the path's).
 */
export async function download(page, action, { timeout = WAIT_MS } = {}) {
  const folder = mkdtempSync(join(tmpdir(), "lernprogramme-download-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: folder, eventsEnabled: true });
  const names = new Map();
  const done = new Promise((resolve, fail) => {
    cdp.on("Browser.downloadWillBegin", ({ guid, suggestedFilename }) => names.set(guid, suggestedFilename));
    cdp.on("Browser.downloadProgress", ({ guid, state }) => {
      if (state === "completed") resolve(join(folder, names.get(guid)));
      else if (state === "canceled") fail(new Error(`the download of ${names.get(guid)} was cancelled`));
    });
  });
  try {
    await action();
    return await within(done, "a download to complete", timeout);
  } finally {
    await cdp.detach().catch(() => {});
  }
}

/** Types `text` and Enter into the terminal, as a user does, and waits for the reply. */
export async function typeLine(page, text) {
  await page.focus("#terminal textarea");
  await page.keyboard.type(text);
  await page.keyboard.press("Enter");
  await settled(page);
}

/** The terminal's screen: every line of the buffer, wrapped lines joined, trailing empty lines dropped. */
export function screen(page) {
  return page.evaluate(() => {
    const buffer = window.lernprogramme.term.buffer.active;
    const lines = [];
    for (let i = 0; i < buffer.length; i++) {
      const line = buffer.getLine(i);
      const text = line.translateToString(true);
      if (line.isWrapped && lines.length > 0) lines[lines.length - 1] += text;
      else lines.push(text);
    }
    while (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
    return lines;
  });
}

/** The picture's text alternative: its caption, the lists it names and their headings; the drawing's texts, in order. */
export function pictureText(page) {
  return page.evaluate(() => {
    const text = document.querySelector("#picture #picture-text");
    const drawing = document.querySelector("#picture svg");
    const items = (name) => {
      const list = text.querySelector(`ol.${name}`);
      return list ? [...list.querySelectorAll("li")].map((li) => li.textContent) : undefined;
    };
    return {
      caption: text.querySelector(".caption")?.textContent,
      headings: [...text.querySelectorAll("p:not(.caption)")].map((heading) => heading.textContent),
      next: items("next"),
      prev: items("prev"),
      slots: items("slots"),
      svg: drawing ? [...drawing.querySelectorAll("text")].map((element) => element.textContent) : null,
    };
  });
}

/** The status line below the terminal. */
export function statusLine(page) {
  return page.$eval("#status", (element) => ({ text: element.textContent, state: element.dataset.state }));
}

/** Pastes `text` into the terminal as the clipboard does, and waits for the reply. */
export async function paste(page, text) {
  await page.evaluate((pasted) => window.lernprogramme.term.paste(pasted), text);
  await settled(page);
}

/** Presses Ctrl-D in the terminal and waits for the reply. */
export async function endInput(page) {
  await page.focus("#terminal textarea");
  await page.keyboard.down("Control");
  await page.keyboard.press("d");
  await page.keyboard.up("Control");
  await settled(page);
}

/**
 * Closes the page that `openProgram` or `watch` gave, after checking that it threw, logged and
 * had refused nothing, and asked for nothing but its own files (`own`, by default the site's).
 */
export async function closeClean(env, opened, own = (url) => url.startsWith(env.url)) {
  assertClean(env, opened, own);
  await opened.page.close();
}

/** What closeClean checks, for a page that stays open for the next test. */
export function assertClean(env, { requests, errors, messages }, own = (url) => url.startsWith(env.url)) {
  assert.deepEqual(errors, [], "errors");
  assert.deepEqual(messages, [], "console messages");
  assert.deepEqual(requests.filter((url) => !own(url)), [], "requests beyond the site");
}

/**
 * A tab the tests of a file share where none needs a page of its own: `fresh(program)` opens it
 * with the first call (watched, as openProgram does) and starts `program` afresh in it with
 * every later one. The tab is closed after the file's tests.
 */
export function sharedPage(env, viewport) {
  let opened = null;
  after(() => opened?.page.close().catch(() => {}));
  return async function fresh(program) {
    if (opened) await restartIn(opened.page, program);
    else opened = await openProgram(env, program, viewport);
    return opened;
  };
}

/** Serves the site and starts the browser before a file's tests, stops both after them. */
export function withBrowser() {
  const env = {};
  before(async () => {
    if (!chromium()) {
      console.log("SKIPPED: no Chromium (set CHROMIUM to its path)");
      process.exit(SKIPPED);
    }
    Object.assign(env, await start());
  });
  after(async () => {
    await env.close?.();
  });
  return env;
}
