// How long the learner waits, in headless Chromium: page load to the first prompt, and the
// time from Enter to the reply and to the new picture with 10, 100 and 1,000 lines typed
// before. Every Enter reruns the program with all lines so far, so these grow with the lines.
//
//   node bench/replay_bench.mjs [site folder]      (from build/web/npm, after the web build)
//
// Prints figures; asserts nothing.
import { openProgram, paste, settled, start, typeLine } from "../tests/harness.mjs";

const REPEATS = 7;
const LINE_COUNTS = [10, 100, 1000];
// Menu choices that each make a picture: the listings and a wrong choice.
const CYCLE = ["3", "4", "9"];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const format = (ms) => `${ms.toFixed(1).padStart(7)} ms`;

async function firstPrompt(env) {
  const times = [];
  for (let i = 0; i < REPEATS; i++) {
    const { page } = await openProgram(env, "dlistmenu");
    // The page's clock starts with the navigation.
    times.push(await page.evaluate(() => {
      const first = window.lernprogramme.session.timings[0];
      return first.since + first.replyMs;
    }));
    await page.close();
  }
  return times;
}

async function enterAt(env, lines) {
  const { page } = await openProgram(env, "dlistmenu");
  const typed = ["n"];
  while (typed.length < lines) typed.push(CYCLE[typed.length % CYCLE.length]);
  await paste(page, typed.join("\n") + "\n");
  const reply = [];
  const picture = [];
  const run = [];
  for (let i = 0; i < REPEATS; i++) {
    await typeLine(page, CYCLE[i % CYCLE.length]);
    await settled(page);
    const timing = await page.evaluate(() => window.lernprogramme.session.timings.at(-1));
    reply.push(timing.replyMs);
    picture.push(timing.pictureMs);
    run.push(timing.runMs);
  }
  const held = await page.evaluate(() => window.lernprogramme.view.pictures.length);
  await page.close();
  return { reply, picture, run, held };
}

const env = await start();
try {
  const load = await firstPrompt(env);
  console.log(`dlistmenu, ${REPEATS} runs each, median (max)`);
  console.log(`page load to first prompt:          ${format(median(load))} (${format(Math.max(...load))})`);
  for (const lines of LINE_COUNTS) {
    const { reply, picture, run, held } = await enterAt(env, lines);
    console.log(`Enter at ${String(lines).padStart(4)} lines, to the reply:  ${format(median(reply))} (${format(Math.max(...reply))})`);
    console.log(`Enter at ${String(lines).padStart(4)} lines, to the picture: ${format(median(picture))} (${format(Math.max(...picture))})  [${held} pictures held]`);
    console.log(`  of which the run in the worker:      ${format(median(run))} (${format(Math.max(...run))})`);
  }
} finally {
  await env.close();
}
