// The page: the program chooser, the terminal, the status line and the pictures.
import { Terminal } from "../vendor/xterm/xterm.js";
import { moduleName, programs, programNamed } from "./programs.js";
import { ProgramSession } from "./session.js";
import { PictureView } from "./pictures.js";
import { forgetSession, loadSession, saveNow, saveSession } from "./saved.js";
import { parseFragment } from "./replay.js";
import { wireControls } from "./controls.js";
import { SourcePanel } from "./source.js";

const DEFAULT_PROGRAM = "dlistmenu";
const chooser = document.querySelector("#program");
const status = document.querySelector("#status");
const view = new PictureView(document.querySelector("#picture-panel"));
const term = new Terminal({
  cols: 82,
  rows: 30,
  scrollback: 100000,
  convertEol: true,
  cursorBlink: true,
  fontFamily: "DejaVu Sans Mono, Liberation Mono, monospace",
  fontSize: 13,
});
term.open(document.querySelector("#terminal"));

/** A file of the site; the self-contained page hands in its embedded files as blob: URLs. */
function fileUrl(path) {
  return globalThis.lernprogrammeFiles?.[path] ?? new URL(`../${path}`, import.meta.url);
}

// Each program is compiled once; every run instantiates it afresh.
const modules = new Map();
function moduleOf(name) {
  if (!modules.has(name)) {
    const url = fileUrl(`programs/${name}.wasm`);
    modules.set(
      name,
      fetch(url)
        .then((response) => {
          if (!response.ok) throw new Error(`${name}.wasm: ${response.status}`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes)),
    );
  }
  return modules.get(name);
}

let worker = null;
let session = null;
let starts = 0;

function newWorker() {
  worker?.terminate();
  worker = globalThis.lernprogrammeNewWorker?.() ?? new Worker(fileUrl("src/runner.js"), { type: "module" });
}

/**
 * Starts the program the fragment names: its kept session if there is one, the session the
 * fragment's input replays, or afresh (`fresh`, "Neu starten").
 */
async function start(fragment, { fresh = false } = {}) {
  // A later start (a click while this one loads) wins.
  const started = ++starts;
  const { name, replay } = parseFragment(fragment);
  const program = name === "" ? programNamed(DEFAULT_PROGRAM) : programNamed(name);
  // A run under way cannot be interrupted inside the worker; a new worker replaces it.
  if (!worker || session?.busy || session?.workerGone) newWorker();
  const old = session;
  if (old) saveNow(old);
  const closed = old?.close();
  session = null;
  // What the old program wrote may still wait in the terminal's queue; it goes before the reset.
  await closed;
  await new Promise((done) => term.write("", done));
  if (started !== starts) return;
  term.reset();
  if (!program) {
    view.clear(false);
    chooser.value = "";
    status.textContent = `Ein Programm „${name}“ gibt es hier nicht. Die Programme: ${programs.map((p) => p.name).join(", ")}.`;
    status.dataset.state = "unknown";
    sources.show(null, Promise.resolve());
    updateControls(null);
    return;
  }
  chooser.value = program.name;
  view.clear(program.pictures);
  if (fresh || replay) forgetSession(program.name);
  // Once replayed, the session is kept as any other: a reload brings it back, not the link.
  if (replay) history.replaceState(null, "", `#${encodeURIComponent(program.name)}`);
  session = new ProgramSession({
    program,
    module: moduleOf(moduleName(program)),
    worker,
    term,
    view,
    status,
    saved: fresh || replay ? null : loadSession(program.name),
    replay,
    onChange: (changed) => {
      saveSession(changed);
      updateControls(changed);
      if (view.index === view.pictures.length - 1) sources.mark(view.pictures[view.index]?.call);
    },
  });
  // The code beside the run waits for the program's first prompt: it is not what one waits for.
  sources.show(program, session.started);
  term.focus();
}

for (const program of programs) chooser.add(new Option(program.title, program.name));
chooser.addEventListener("change", () => {
  location.hash = chooser.value;
});
window.addEventListener("hashchange", () => start(location.hash));
document.querySelector("#restart").addEventListener("click", () => start(chooser.value, { fresh: true }));
term.onData((data) => session?.type(data));
window.addEventListener("pagehide", () => session && saveNow(session));
const sources = new SourcePanel(document.querySelector("#source-panel"), fileUrl);
const updateControls = wireControls({ current: () => session, term, view, onStep: (picture) => sources.mark(picture?.call) });

// What the browser tests and the benchmark look at.
window.lernprogramme = {
  term,
  view,
  get session() {
    return session;
  },
  sources,
};

start(location.hash);
