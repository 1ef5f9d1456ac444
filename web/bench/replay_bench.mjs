// What the learner waits for, in headless Chromium, with the site served on 127.0.0.1:
//
// - per program of programs.json: the bytes the page fetches until its first run has ended
//   (its first prompt, or its last line), as they are and gzipped (gzip -9, as a server that
//   compresses sends them), and the time from the navigation to the first output and to that
//   end;
// - for dlistmenu, with 10, 100 and 1,000 lines typed before: the time from Enter to the reply
//   on the screen and to the new picture, and from the run's start to its end message at the
//   page (the run in the worker and the wait for the page to take the message). Every Enter
//   reruns the program with all lines so far, so these grow with the lines.
//
//   node bench/replay_bench.mjs [site folder]      (from build/web/npm, after the web build)
//
// The page's timing is not in the page: it announces what a session does ("lernprogramme:run",
// ":shown", ":ended", ":drawn" on window), and the benchmark stamps those events and the Enter
// key itself. Prints figures; asserts nothing.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { gzipSync } from "node:zlib";
import { paste, settled, sitePrograms, start, typeLine } from "../tests/harness.mjs";

const REPEATS = 7;
const LINE_COUNTS = [10, 100, 1000];
// Menu choices that each make a picture: the listings and a wrong choice.
const CYCLE = ["3", "4", "9"];

/** Runs in the page before its scripts: stamps the session's events and every Enter. */
function listen() {
  const events = [];
  window.benchEvents = events;
  for (const what of ["run", "shown", "ended", "drawn"]) {
    window.addEventListener(`lernprogramme:${what}`, (event) =>
      events.push({ what, at: performance.now(), ...event.detail }),
    );
  }
  // The key's own time stamp: when the browser took the key, before any script saw it. The
  // frames the page drew from the key to the reply are counted too.
  window.addEventListener(
    "keydown",
    (event) => {
      if (event.key !== "Enter") return;
      const enter = { what: "enter", at: event.timeStamp, frames: 0 };
      events.push(enter);
      const replied = () => events.some((e) => e.what === "shown" && e.at >= enter.at);
      const frame = () => {
        if (replied()) return;
        enter.frames++;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    },
    true,
  );
}

async function openWatched(env, program) {
  const page = await env.browser.newPage();
  await page.setViewport({ width: 1500, height: 900 });
  await page.evaluateOnNewDocument(listen);
  const fetched = [];
  page.on("requestfinished", (request) => fetched.push(new URL(request.url()).pathname));
  await page.goto(`${env.url}index.html#${program}`);
  await settled(page);
  return { page, fetched };
}

const events = (page) => page.evaluate(() => window.benchEvents);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const ms = (value) => `${value.toFixed(1).padStart(7)} ms`;
const kb = (bytes) => `${(bytes / 1000).toFixed(0).padStart(5)} KB`;
const figure = (values) => `${ms(median(values))} (${ms(Math.max(...values))})`;

/** The bytes of the files fetched, as stored and gzipped. */
function weight(site, paths) {
  let plain = 0;
  let gzipped = 0;
  for (const path of new Set(paths)) {
    const bytes = readFileSync(join(site, decodeURIComponent(path).replace(/\/$/, "/index.html")));
    plain += bytes.length;
    gzipped += gzipSync(bytes, { level: 9 }).length;
  }
  return { plain, gzipped };
}

async function firstRun(env, program) {
  const firstOutput = [];
  const firstEnd = [];
  let fetched = [];
  for (let i = 0; i < REPEATS; i++) {
    const opened = await openWatched(env, program);
    // performance.now() counts from the navigation.
    const seen = await events(opened.page);
    firstOutput.push(seen.find((e) => e.what === "shown").at);
    firstEnd.push(seen.find((e) => e.what === "ended").at);
    fetched = opened.fetched;
    await opened.page.close();
  }
  return { firstOutput, firstEnd, ...weight(env.site, fetched) };
}

async function enterAt(env, lines) {
  const { page } = await openWatched(env, "dlistmenu");
  const typed = ["n"];
  while (typed.length < lines) typed.push(CYCLE[typed.length % CYCLE.length]);
  await paste(page, typed.join("\n") + "\n");
  const reply = [];
  const picture = [];
  const run = [];
  const frames = [];
  for (let i = 0; i < REPEATS; i++) {
    const before = (await events(page)).length;
    await typeLine(page, CYCLE[i % CYCLE.length]);
    const seen = (await events(page)).slice(before);
    const enter = seen.find((e) => e.what === "enter");
    const after = (what) => seen.find((e) => e.what === what && e.at >= enter.at);
    reply.push(after("shown").at - enter.at);
    picture.push(seen.find((e) => e.what === "drawn" && e.pictureCount > 0).at - enter.at);
    run.push(after("ended").at - after("run").at);
    frames.push(enter.frames);
  }
  const held = await page.evaluate(() => window.lernprogramme.view.pictures.length);
  await page.close();
  return { reply, picture, run, frames, held };
}

const env = await start();
try {
  console.log(`Each program's first run, ${REPEATS} loads, median (max); the bytes fetched until then`);
  for (const program of sitePrograms(env.site)) {
    const { firstOutput, firstEnd, plain, gzipped } = await firstRun(env, program.name);
    console.log(
      `${program.name.padEnd(11)} ${kb(plain)}, ${kb(gzipped)} gzipped;` +
        ` first output ${figure(firstOutput)}, first run ended ${figure(firstEnd)}`,
    );
  }
  console.log(`\ndlistmenu, Enter with the lines typed before, ${REPEATS} Enters each, median (max)`);
  for (const lines of LINE_COUNTS) {
    const { reply, picture, run, frames, held } = await enterAt(env, lines);
    const at = `Enter at ${String(lines).padStart(4)} lines`;
    console.log(`${at}, to the reply:   ${figure(reply)}  [${median(frames)} frames drawn before it]`);
    console.log(`${at}, to the picture: ${figure(picture)}  [${held} pictures held]`);
    console.log(`  of which from the run's start to its end at the page: ${figure(run)}`);
  }
} finally {
  await env.close();
}
