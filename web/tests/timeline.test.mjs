// The timeline under the picture: one picture per step, each labelled, and the buttons and
// the slider bring back the picture of that step.
import assert from "node:assert/strict";
import { test } from "node:test";
import { assertClean, pictureText, sharedPage, typeLine, withBrowser } from "./harness.mjs";
import { expectedRecords } from "./reference.mjs";

const env = withBrowser();
// One tab for both, each program started afresh in it.
const fresh = sharedPage(env);

/** The label under the timeline and the state of its controls. */
function timeline(page) {
  return page.evaluate(() => ({
    label: document.querySelector("#timeline-label").textContent,
    value: Number(document.querySelector("#timeline-slider").value),
    max: Number(document.querySelector("#timeline-slider").max),
    slider: !document.querySelector("#timeline-slider").disabled,
    back: document.querySelector("#timeline-back").disabled,
    forward: document.querySelector("#timeline-forward").disabled,
  }));
}

async function records(page) {
  const { next, prev } = await pictureText(page);
  return { next, prev };
}

test("dlistmenu: back, forward and the slider show each step's picture", async () => {
  const opened = await fresh("dlistmenu");
  const { page } = opened;
  // Fill, take the tail off, remove the middle record, a wrong choice, add at the tail.
  const lines = ["n", "2", "5", "23456", "9", "6", "Jörg Über", "01.02.2003", "Weg 1", "4711"];
  const steps = [];
  let typed = "";
  for (const line of lines) {
    await typeLine(page, line);
    typed += `${line}\n`;
    // A picture follows the fill question and every choice carried out, not the lines a
    // choice reads for itself.
    const picture = await pictureText(page);
    if (steps.length === 0 || picture.caption !== steps[steps.length - 1].caption) {
      steps.push({ caption: picture.caption, records: await expectedRecords(env.site, "dlistmenu", typed) });
      // The slider moves once there are two pictures to choose from.
      if (steps.length <= 2) assert.equal((await timeline(page)).slider, steps.length === 2, `the slider with ${steps.length} pictures`);
    }
  }
  assert.equal(steps.length, 5, "pictures after n, 2, 5 23456, 9 and 6");
  assert.deepEqual(await records(page), steps[4].records);
  assert.ok(steps[4].records.next.includes("Jörg Über (4711)"));
  let shown = await timeline(page);
  assert.deepEqual([shown.value, shown.max, shown.back, shown.forward], [4, 4, false, true]);

  for (let index = 3; index >= 0; index--) {
    await page.click("#timeline-back");
    assert.equal((await pictureText(page)).caption, steps[index].caption);
    assert.deepEqual(await records(page), steps[index].records, `picture ${index} after back`);
  }
  shown = await timeline(page);
  assert.deepEqual([shown.value, shown.back, shown.forward], [0, true, false]);
  assert.match(shown.label, /^1 \/ 5: /);

  await page.click("#timeline-forward");
  assert.deepEqual(await records(page), steps[1].records, "picture 1 after forward");

  await page.$eval("#timeline-slider", (slider) => {
    slider.value = "3";
    slider.dispatchEvent(new Event("input"));
  });
  assert.deepEqual(await records(page), steps[3].records, "picture 3 from the slider");
  assert.match((await timeline(page)).label, /^4 \/ 5: /);

  // A step's picture arriving while an older one is shown joins the timeline; the older stays.
  await typeLine(page, "3");
  shown = await timeline(page);
  assert.deepEqual([shown.value, shown.max, shown.back, shown.forward], [3, 5, false, false]);
  assert.match(shown.label, /^4 \/ 6: /);
  assert.deepEqual(await records(page), steps[3].records, "picture 3 still shown");
  assertClean(env, opened);
});

test("stacksort: the quicksort's steps, each with the stack's slots", async () => {
  const opened = await fresh("stacksort");
  const { page } = opened;
  const shown = await timeline(page);
  assert.ok(shown.max >= 1, "more than one picture");
  const last = await pictureText(page);
  await page.$eval("#timeline-slider", (slider) => {
    slider.value = "0";
    slider.dispatchEvent(new Event("input"));
  });
  const first = await pictureText(page);
  assert.ok(first.svg && last.svg);
  assert.equal(first.slots.length, 8);
  assert.deepEqual([...first.slots].sort(), [...last.slots].sort(), "the same records, reordered");
  const matNr = (entry) => Number(/^(-?\d+):/.exec(entry)[1]);
  const numbers = last.slots.map(matNr);
  assert.ok(
    numbers.every((n, i) => i === 0 || numbers[i - 1] <= n) || numbers.every((n, i) => i === 0 || numbers[i - 1] >= n),
    "the last picture's slots are sorted",
  );
  assertClean(env, opened);
});
