// The page: the program chooser, the terminal, the status line and the pictures.
import { ProgramSession } from "./session.js";
import { PictureView } from "./pictures.js";
import { ProgramChooser } from "./chooser.js";
import { Preferences, settingsControls } from "./prefs.js";
import { openTerminal } from "./terminal.js";
import { forgetSession, loadSession, saveNow, saveSession } from "./saved.js";
import { parseFragment } from "./replay.js";
import { wireControls } from "./controls.js";
import { SourcePanel } from "./source.js";
import { CheckPanel } from "./check_panel.js";

const DEFAULT_PROGRAM = "dlistmenu";
const status = document.querySelector("#status");
const prefs = new Preferences();
settingsControls(prefs, {
  smaller: document.querySelector("#font-smaller"),
  larger: document.querySelector("#font-larger"),
  shown: document.querySelector("#font-scale"),
  theme: document.querySelector("#theme"),
});
const view = new PictureView(document.querySelector("#picture-panel"), prefs);
const term = openTerminal(document.querySelector("#terminal"), prefs);

// The terminal takes keys from the start. Those typed before a session exists (while the list
// of programs or an old run is still on its way) are the next session's, as those typed while
// it loads are.
let session = null;
let early = "";
term.onData((data) => {
  if (session) session.type(data);
  else early += data;
});

// What the browser tests and the benchmark look at; there from the start, as the terminal is.
window.lernprogramme = {
  term,
  view,
  get session() {
    return session;
  },
  get sources() {
    return sources;
  },
};

/** A file of the site; the self-contained page hands in its embedded files as blob: URLs. */
function fileUrl(path) {
  return globalThis.lernprogrammeFiles?.[path] ?? new URL(`../${path}`, import.meta.url);
}

/** The programs the site carries, in the chooser's order, as the build lists them. */
async function loadPrograms() {
  // Keys are taken while the list loads: the status line says the program is on its way, as
  // the session will (in the same words, so the live region speaks once).
  status.textContent = "Das Programm wird geladen …";
  status.dataset.state = "loading";
  try {
    const response = await fetch(fileUrl("programs.json"));
    if (!response.ok) throw new Error(`programs.json: ${response.status}`);
    return await response.json();
  } catch (error) {
    // A site without its list can start nothing; the status line says why.
    status.textContent = `Die Liste der Programme ließ sich nicht laden: ${error.message}`;
    status.dataset.state = "crashed";
    throw error;
  }
}

const programs = await loadPrograms();
const programNamed = (name) => programs.find((program) => program.name === name);

// The terminal takes the focus when the learner chose the program, not on every start.
let chosen = false;
const chooser = new ProgramChooser(document.querySelector("#programs"), document.querySelector("#program-title"), programs, () => {
  chosen = true;
});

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
  // Where the focus was when the learner chose: it moves on from there, not from elsewhere.
  const choseFrom = chosen ? document.activeElement : null;
  chosen = false;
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
    chooser.select(null);
    status.textContent = `Ein Programm „${name}“ gibt es hier nicht. Die Programme: ${programs.map((p) => p.name).join(", ")}.`;
    status.dataset.state = "unknown";
    sources.show(null, Promise.resolve());
    updateControls(null);
    early = "";
    return;
  }
  chooser.select(program.name);
  view.clear(program.pictures);
  if (fresh || replay) forgetSession(program.name);
  // Once replayed, the session is kept as any other: a reload brings it back, not the link.
  if (replay) history.replaceState(null, "", `#${encodeURIComponent(program.name)}`);
  session = new ProgramSession({
    program,
    module: moduleOf(program.module),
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
  if (early) {
    const keys = early;
    early = "";
    session.type(keys);
  }
  // The code beside the run waits for the program's first prompt: it is not what one waits for.
  sources.show(program, session.started);
  const focused = document.activeElement;
  if (focused === document.body || (choseFrom && focused === choseFrom)) term.focus();
}

window.addEventListener("hashchange", () => start(location.hash));
document.querySelector("#restart").addEventListener("click", () => {
  chosen = true;
  start(chooser.current, { fresh: true });
});
window.addEventListener("pagehide", () => session && saveNow(session));
const sources = new SourcePanel(document.querySelector("#source-panel"), fileUrl);
const updateControls = wireControls({ current: () => session, term, view, onStep: (picture) => sources.mark(picture?.call) });

// Prüfen: the shown program's cases run on the module the page would run, the learner's build
// once there is one. Not in the one-file page, which carries no Python.
const checkPanel = new CheckPanel(document.querySelector("#check-panel"));
const checkButton = document.querySelector("#check");
async function checkShown() {
  const program = programNamed(chooser.current);
  if (!program) {
    checkPanel.say("Prüfen braucht ein Programm: Wähle oben eines.", "failed");
    throw new Error("no program shown");
  }
  checkButton.disabled = true;
  // Said at once: the learner's build may take a moment to hand over.
  checkPanel.say("Prüfen startet …", "loading");
  try {
    const module = await (window.lernprogramme.currentModule?.(program.name) ?? moduleOf(program.module));
    return await checkPanel.check(program, module);
  } finally {
    checkButton.disabled = false;
  }
}
if (!globalThis.lernprogrammeFiles) {
  checkPanel.element.hidden = false;
  checkButton.addEventListener("click", () => checkShown().catch(() => {}));
  window.lernprogramme.check = checkShown;
}

// A second visit takes the site from the browser's cache (sw.js); a page opened from a file or
// a blob: URL has no service worker.
if (!globalThis.lernprogrammeFiles && "serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register(new URL("../sw.js", import.meta.url)).catch(() => {});
}

start(location.hash);
