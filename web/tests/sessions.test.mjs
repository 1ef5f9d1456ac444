// The menu programs' terminal sessions, typed into the page: the screen must be the one the
// pseudo-terminal test expects, and after every step the picture must show the records the
// program itself lists with choices 3 and 4.
import assert from "node:assert/strict";
import { test } from "node:test";
import { assertClean, pictureText, screen, sharedPage, statusLine, typeLine, withBrowser } from "./harness.mjs";
import { expectedRecords, readSession, screenLines } from "./reference.mjs";

const env = withBrowser();
// One tab for both, each program started afresh in it.
const fresh = sharedPage(env);

/** The records a drawing shows, "Name (matNr)": each name is the text before its number. */
function drawnRecords(texts) {
  return texts.flatMap((text, index) => (index > 0 && /^-?\d+$/.test(text) ? [`${texts[index - 1]} (${text})`] : []));
}

for (const program of ["stackmenu", "dlistmenu"]) {
  test(`${program}: terminal.session typed into the page`, async () => {
    const { steps, screen: expectedScreen } = readSession(program);
    const opened = await fresh(program);
    const { page } = opened;
    let shown = "";
    let typed = "";
    let records = null;
    for (const step of steps) {
      shown += step.shown;
      assert.deepEqual(await screen(page), screenLines(shown), `screen before typing ${JSON.stringify(step.typed)}`);
      if (step.typed === null) break;
      await typeLine(page, step.typed);
      shown += step.typed;
      typed += `${step.typed}\n`;
      // After the last choice the program has ended; its picture shows the records as before.
      const listed = await expectedRecords(env.site, program, typed);
      if (listed.next !== undefined) records = listed;
      const picture = await pictureText(page);
      assert.ok(picture.svg, `a drawing after ${JSON.stringify(step.typed)}`);
      // The drawing names the step as the caption does, and the records along next.
      assert.ok(picture.caption.endsWith(`: ${picture.svg[0]}`), `${picture.caption} drawn as ${picture.svg[0]}`);
      assert.deepEqual(drawnRecords(picture.svg), records.next, `the drawing after ${JSON.stringify(typed)}`);
      // What a screen reader reads before each list, an empty one said to be so.
      const heading = (along, list) => `Die Elemente entlang ${along}:${list.length === 0 ? " (leer)" : ""}`;
      const headings = Object.entries(records).map(([along, list]) => heading(along, list));
      assert.deepEqual(picture.headings, headings, `the headings after ${JSON.stringify(typed)}`);
      assert.deepEqual({ next: picture.next, prev: picture.prev }, { prev: undefined, ...records }, `records after ${JSON.stringify(typed)}`);
    }
    assert.deepEqual(await screen(page), expectedScreen);
    assert.match((await statusLine(page)).text, /beendet, Exit-Status 0\./);
    assertClean(env, opened);
  });
}
