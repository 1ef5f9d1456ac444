// ProgramSession's states, as the status line shows them: loading, running, waiting, ended,
// stopped, crashed, closed; which runs it posts to the worker and when; and the bounds of a
// learner's own build. The worker, the terminal, the view and the status line are stand-ins
// that keep what they are given.
import assert from "node:assert/strict";
import { test } from "node:test";
import { ProgramSession, piecesOf } from "../../src/run/session.js";

const decoder = new TextDecoder();

/** Just enough of xterm for the line editor: it answers the editor's probes as it parses. */
class FakeTerminal {
  constructor() {
    this.handlers = [];
    this.text = "";
    this.cols = 80;
    this.rows = 30;
    this.buffer = { active: { cursorX: 0, cursorY: 0, baseY: 0 } };
    this.parser = {
      registerOscHandler: (id, handler) => {
        const entry = { id, handler };
        this.handlers.push(entry);
        return { dispose: () => this.handlers.splice(this.handlers.indexOf(entry), 1) };
      },
    };
  }

  write(data, parsed) {
    const text = typeof data === "string" ? data : decoder.decode(data);
    for (const [, id, payload] of text.matchAll(/\x1b\](\d+);([^\x07]*)\x07/g)) {
      for (const { id: wanted, handler } of [...this.handlers]) if (String(wanted) === id && handler(payload)) break;
    }
    // What the screen shows, without the escape sequences.
    this.text += text.replace(/\x1b\][^\x07]*\x07|\x1b\[[0-9;]*[A-Za-z]/g, "");
    if (parsed) setImmediate(parsed);
  }
}

/** A worker that keeps the runs it is sent; the test plays its answers. */
class FakeWorker {
  constructor() {
    this.runs = [];
    this.terminated = false;
  }

  postMessage(message) {
    this.runs.push(message);
  }

  terminate() {
    this.terminated = true;
  }

  /** The worker's answer to the run under way: output, how it ended, its pictures. */
  answer({ output = "", end = { state: "waiting" }, pictures = [] } = {}) {
    if (output) this.onmessage({ data: { type: "output", bytes: new TextEncoder().encode(output) } });
    this.onmessage({ data: { type: "end", diverged: false, pictureCount: pictures.length, ...end } });
    this.onmessage({ data: { type: "pictures", pictures } });
  }
}

const PROGRAM = { name: "dlistmenu", pictures: true };
const MODULE = { compiled: "dlistmenu" };

/** A session with its stand-ins; `module` is the promise of its program (resolved by default). */
function session({ module = Promise.resolve(MODULE), program = PROGRAM, ...options } = {}) {
  const parts = {
    term: new FakeTerminal(),
    worker: new FakeWorker(),
    view: { pictures: [], add(pictures) { this.pictures.push(...pictures); } },
    status: { textContent: "", dataset: {} },
    announced: [],
  };
  const made = new ProgramSession({ program, module, ...parts, announce: (what) => parts.announced.push(what), ...options });
  return { session: made, ...parts };
}

/** Lets the promises and the terminal's callbacks run until the session's screen is drawn. */
async function idle(made) {
  for (let round = 0; round < 50 && made.editor.drawing; round++) await new Promise(setImmediate);
  // The terminal's last callbacks come a turn after its last write.
  await new Promise(setImmediate);
  await new Promise(setImmediate);
}

const inputOf = (run) => decoder.decode(run.input);

test("piecesOf: lines with their newline, and a last piece without", () => {
  assert.deepEqual(piecesOf("n\n3\n4"), ["n\n", "3\n", "4"]);
  assert.deepEqual(piecesOf("a\n\nb\n"), ["a\n", "\n", "b\n"]);
  assert.deepEqual(piecesOf(""), []);
});

test("loading, running, waiting: the first run carries the module, later ones the input so far", async () => {
  const { session: made, worker, status } = session();
  assert.equal(made.state, "loading");
  assert.equal(status.dataset.state, "loading");
  await idle(made);
  assert.equal(made.state, "running");
  assert.equal(status.textContent, "Das Programm läuft …");
  assert.equal(worker.runs.length, 1);
  assert.deepEqual([worker.runs[0].module, inputOf(worker.runs[0]), worker.runs[0].complete, worker.runs[0].picturesHeld], [MODULE, "", false, 0]);
  assert.equal(made.busy, true, "busy while the run is under way");
  worker.answer({ output: "Wollen sie? ", pictures: [{ step: 0, label: "Beispieldaten" }] });
  await idle(made);
  assert.deepEqual([made.state, status.textContent, made.busy], ["waiting", "Das Programm wartet auf Eingabe.", false]);
  made.type("n\r");
  assert.equal(worker.runs.length, 2);
  assert.deepEqual([worker.runs[1].module, inputOf(worker.runs[1]), worker.runs[1].picturesHeld], [undefined, "n\n", 1]);
  assert.equal(made.state, "waiting", "the status line stays as it is while a run is under way");
});

test("a line typed while a run is under way runs the program again after it, once", async () => {
  const { session: made, worker } = session();
  await idle(made);
  made.type("a\rb\r");
  await idle(made);
  assert.equal(worker.runs.length, 1, "no second run while the first is under way");
  worker.answer();
  await idle(made);
  assert.equal(worker.runs.length, 2);
  assert.equal(inputOf(worker.runs[1]), "a\nb\n");
  worker.answer();
  await idle(made);
  assert.equal(worker.runs.length, 2, "nothing new was typed");
});

test("keys typed while the program loads reach it after its first run, at the prompts that ask for them", async () => {
  let loaded;
  const { session: made, worker, term } = session({ module: new Promise((done) => (loaded = done)) });
  made.type("n\r3\r");
  assert.equal(made.state, "loading");
  assert.deepEqual(made.feed, ["n\n", "3\n"]);
  loaded(MODULE);
  await idle(made);
  assert.deepEqual(worker.runs.map(inputOf), [""]);
  worker.answer({ output: "Frage? " });
  await idle(made);
  assert.deepEqual(worker.runs.map(inputOf), ["", "n\n"]);
  worker.answer({ output: "Wahl? " });
  await idle(made);
  assert.deepEqual(worker.runs.map(inputOf), ["", "n\n", "n\n3\n"]);
  assert.ok(term.text.endsWith("Frage? n\r\nWahl? 3\r\n"), JSON.stringify(term.text));
});

test("Ctrl-D on an empty line ends the input: the program runs on it complete, and ends", async () => {
  const { session: made, worker, status } = session();
  await idle(made);
  worker.answer();
  await idle(made);
  made.type("\x04");
  assert.equal(worker.runs.at(-1).complete, true);
  worker.answer({ end: { state: "ended", exitStatus: 0 } });
  await idle(made);
  assert.equal(made.state, "ended");
  assert.match(status.textContent, /^Das Programm hat sich um \d\d:\d\d:\d\d beendet, Exit-Status 0\.$/);
  made.type("x\r");
  assert.equal(worker.runs.length, 2, "nothing runs after the end");
  assert.equal(made.over, true);
});

const endings = [
  {
    why: "a trap",
    end: { state: "crashed", error: "RuntimeError: unreachable" },
    state: "crashed",
    text: "Das Programm ist abgebrochen: RuntimeError: unreachable",
  },
  {
    why: "output that differs from the run before",
    end: { state: "waiting", diverged: true },
    state: "waiting",
    text: "Das Programm wartet auf Eingabe. Achtung: Die Ausgabe dieses Laufs weicht vom vorigen ab.",
  },
];
for (const { why, end, state, text } of endings) {
  test(`the status line after ${why}`, async () => {
    const { session: made, worker, status } = session();
    await idle(made);
    worker.answer({ end });
    await idle(made);
    assert.deepEqual([made.state, status.dataset.state, status.textContent], [state, state, text]);
  });
}

test("Ctrl-C during a run ends its worker: stopped, ^C on the screen, no more input", async () => {
  const { session: made, worker, term, status } = session();
  await idle(made);
  made.type("\x03");
  await idle(made);
  assert.equal(worker.terminated, true);
  assert.equal(made.worker, null, "the worker is gone: a new one is needed");
  assert.deepEqual([made.state, status.textContent, made.busy], ["stopped", "Das Programm wurde gestoppt (Strg+C).", false]);
  assert.ok(term.text.endsWith("^C\r\n"));
  made.type("x\r");
  assert.equal(worker.runs.length, 1);
});

test("Stop while the program waits keeps its worker, which has nothing under way", async () => {
  const { session: made, worker } = session();
  await idle(made);
  worker.answer();
  await idle(made);
  made.stop("Stopp-Knopf");
  assert.deepEqual([made.state, worker.terminated, made.worker === worker], ["stopped", false, true]);
});

test("a program that does not load, and a worker that fails, crash the session", async () => {
  const loading = session({ module: Promise.reject(new Error("dlistmenu.wasm: 404")) });
  await idle(loading.session);
  assert.deepEqual([loading.session.state, loading.status.textContent], ["crashed", "Das Programm ließ sich nicht laden: dlistmenu.wasm: 404"]);
  assert.equal(loading.worker.runs.length, 0);
  assert.equal(loading.session.busy, false);

  const failing = session();
  await idle(failing.session);
  failing.worker.onerror({ message: "" });
  assert.deepEqual([failing.session.state, failing.status.textContent, failing.session.busy], ["crashed", "Das Programm ist abgebrochen: der Worker ließ sich nicht starten", false]);
});

test("a closed session writes nothing more, whatever its worker still sends", async () => {
  const { session: made, worker, term, status } = session();
  await idle(made);
  await made.close();
  const screen = term.text;
  const shown = status.textContent;
  worker.answer({ output: "zu spät", end: { state: "ended", exitStatus: 0 } });
  worker.onerror({ message: "kaputt" });
  await idle(made);
  assert.deepEqual([made.state, term.text, status.textContent], ["closed", screen, shown]);
  assert.equal(made.over, true);
});

test("a stopped session brought back stays stopped and reruns once, quietly, for its pictures", async () => {
  const saved = {
    typed: "n\n2\n3\n",
    settled: "n\n2\n",
    complete: false,
    transcript: "Frage? n\nWahl? 2\nWahl? 3^C\n",
    shownBytes: 20,
    line: "",
    history: ["n", "2", "3"],
    status: { text: "Das Programm wurde gestoppt (Stopp-Knopf).", state: "stopped" },
    marks: [{ from: { row: 0 }, to: 0 }, { from: { row: 1 }, to: 1 }],
  };
  const marks = structuredClone(saved.marks);
  const { session: made, worker, term, status, view } = session({ saved });
  assert.equal(made.state, "stopped");
  assert.equal(made.busy, true, "busy until its pictures are back");
  await idle(made);
  assert.equal(worker.runs.length, 1);
  assert.equal(inputOf(worker.runs[0]), "n\n2\n", "the last run that finished, not the one stopped");
  const screen = term.text;
  worker.answer({ output: "Frage? Wahl? ", end: { state: "waiting" }, pictures: [{ step: 0 }, { step: 1 }] });
  await idle(made);
  assert.equal(term.text, screen, "the rerun shows nothing");
  assert.deepEqual([made.state, status.textContent, made.busy], ["stopped", "Das Programm wurde gestoppt (Stopp-Knopf).", false]);
  assert.deepEqual(view.pictures.map((picture) => picture.rows), marks, "each picture where its step stood");
  assert.equal(worker.runs.length, 1, "no run after it");
});

test("the session announces its runs: run, shown, ended, drawn", async () => {
  const { session: made, worker, announced } = session();
  await idle(made);
  worker.answer({ output: "Frage? " });
  await idle(made);
  // "shown" comes once the terminal has drawn the output, which may be after the run's end.
  assert.deepEqual(announced.filter((what) => what !== "shown"), ["run", "ended", "drawn"]);
  assert.deepEqual(announced.filter((what) => what === "shown"), ["shown"]);
});

const OWN = { timeLimitMs: 20, outputLimit: 256000, explain: async ({ message }) => `Das Programm wurde angehalten: ${message}` };

test("a learner's run past its time bound is stopped with its worker, and said so in red", async (t) => {
  // The session's clock is the test's: the bound passes when the test says so.
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const { session: made, worker, term, status } = session({ own: OWN });
  await idle(made);
  t.mock.timers.tick(OWN.timeLimitMs - 1);
  assert.equal(made.state, "running", "not before its bound");
  t.mock.timers.tick(1);
  await idle(made);
  assert.equal(worker.terminated, true);
  assert.equal(made.state, "crashed");
  assert.equal(status.textContent, "Dein eigenes Programm: Das Programm wurde nach 0,02 s angehalten: Es lief zu lange (eine Schleife, die nie endet?).");
  assert.ok(term.text.includes("Das Programm wurde nach 0,02 s angehalten"));
});

test("a learner's run past its output bound, and one that traps, end in the words the session is given", async () => {
  const flooding = session({ own: OWN });
  await idle(flooding.session);
  flooding.worker.answer({ end: { state: "crashed", error: "TooMuchOutput", bound: "output" } });
  await idle(flooding.session);
  assert.equal(flooding.status.textContent, "Dein eigenes Programm: Das Programm wurde angehalten: Es schrieb in einem Schritt mehr als 256 kB (eine Schleife, die nie endet?).");

  const trapping = session({ own: OWN });
  await idle(trapping.session);
  trapping.worker.answer({ end: { state: "crashed", error: "RuntimeError: null" } });
  await idle(trapping.session);
  assert.equal(trapping.status.textContent, "Dein eigenes Programm: Das Programm wurde angehalten: RuntimeError: null");
  assert.equal(trapping.worker.runs[0].outputLimit, 256000);
});

test("a replayed session types its input at the prompts, and Ctrl-D after it", async () => {
  const { session: made, worker } = session({ replay: { input: "n\n7\n", end: true } });
  await idle(made);
  for (let step = 0; step < 3; step++) {
    worker.answer();
    await idle(made);
  }
  assert.deepEqual(worker.runs.map((run) => [inputOf(run), run.complete]), [
    ["", false],
    ["n\n", false],
    ["n\n7\n", false],
    ["n\n7\n", true],
  ]);
});
