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
import { download } from "./editor.js";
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

// A script may call setSource or build as soon as the page is there (a teacher's that
// prepares an exercise): they wait until the first program's files are shown.
let firstFilesShown;
const firstFiles = new Promise((resolve) => (firstFilesShown = resolve));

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
  source: (path) => sources.source(path),
  setSource: async (path, text) => {
    await firstFiles;
    await sources.loaded;
    return sources.setSource(path, text);
  },
  build: () => build(),
  currentModule: (name) => currentModule(name),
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

// The learner's builds, per program: { module, wasm, edits, active (it is the one that runs) }.
const learner = new Map();
/** A learner's run that takes longer or writes more than this is stopped: theirs may loop for ever. */
const LEARNER_TIME_LIMIT_MS = 5000;
const LEARNER_OUTPUT_LIMIT = 256000;

/** The learner's latest build of program `name` if its files differ from ours, else ours. */
function currentModule(name) {
  const own = learner.get(name);
  if (own && Object.keys(own.edits).length > 0) return own.module;
  return moduleOf(programNamed(name).module);
}

let worker = null;
let starts = 0;

function newWorker() {
  worker?.terminate();
  worker = globalThis.lernprogrammeNewWorker?.() ?? new Worker(fileUrl("src/runner.js"), { type: "module" });
}

/** Ends the session on show; false when a later start came meanwhile (`started` is not the last). */
async function closeSession(started) {
  // A run under way cannot be interrupted inside the worker; a new worker replaces it.
  if (!worker || session?.busy || session?.workerGone) newWorker();
  const old = session;
  if (old && !old.own) saveNow(old);
  const closed = old?.close();
  session = null;
  // What the old program wrote may still wait in the terminal's queue; it goes before the reset.
  await closed;
  await new Promise((done) => term.write("", done));
  if (started !== starts) return false;
  term.reset();
  return true;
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
  if (!(await closeSession(started))) return;
  if (!program) {
    view.clear(false);
    chooser.select(null);
    status.textContent = `Ein Programm „${name}“ gibt es hier nicht. Die Programme: ${programs.map((p) => p.name).join(", ")}.`;
    status.dataset.state = "unknown";
    firstFilesShown(sources.show(null, Promise.resolve()));
    updateControls(null);
    early = "";
    return;
  }
  chooser.select(program.name);
  view.clear(program.pictures);
  // The learner's build runs afresh each time; only ours is kept over a reload.
  const own = learner.get(program.name)?.active ? learner.get(program.name) : null;
  if (fresh || replay || own) forgetSession(program.name);
  // Once replayed, the session is kept as any other: a reload brings it back, not the link.
  if (replay) history.replaceState(null, "", `#${encodeURIComponent(program.name)}`);
  session = new ProgramSession({
    program,
    module: own ? own.module : moduleOf(program.module),
    worker,
    term,
    view,
    status,
    saved: fresh || replay || own ? null : loadSession(program.name),
    replay,
    own: own && { timeLimitMs: LEARNER_TIME_LIMIT_MS, outputLimit: LEARNER_OUTPUT_LIMIT, explain: (fault) => builder.explain(fault, own.wasm) },
    onChange: (changed) => {
      if (!own) saveSession(changed);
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
  // The learner's files stay as they are, markers and all, while their own build runs.
  if (!own || sources.program !== program) sources.show(program, session.started);
  firstFilesShown(sources.loaded);
  showEditorControls(program);
  const focused = document.activeElement;
  if (focused === document.body || (choseFrom && focused === choseFrom)) term.focus();
}

window.addEventListener("hashchange", () => start(location.hash));
document.querySelector("#restart").addEventListener("click", () => {
  chosen = true;
  start(chooser.current, { fresh: true });
});
window.addEventListener("pagehide", () => session && saveNow(session));
const sources = new SourcePanel(document.querySelector("#source-panel"), fileUrl, {
  onEdit: () => showEditorControls(sources.program),
});

// The editor's controls: shown for a program with files to edit; the compiler is loaded with
// the first build (build.js), never before.
const editorControls = document.querySelector("#editor-controls");
const buildButton = document.querySelector("#build");
const originalButton = document.querySelector("#original");
const buildStatus = document.querySelector("#build-status");
let builder = null;

function showEditorControls(program) {
  // The one-file page carries no compiler.
  editorControls.hidden = !program?.editable?.length || Boolean(globalThis.lernprogrammeFiles);
  originalButton.disabled = !program || !learner.get(program.name)?.active;
}

/** Compiles the learner's files of the program on show and starts the build; {ok, diagnostics}. */
async function build() {
  await firstFiles;
  await sources.loaded;
  const program = sources.program ?? programNamed(chooser.current);
  if (!program?.editable?.length) return { ok: false, diagnostics: "" };
  buildButton.disabled = true;
  const setProgress = (text) => (buildStatus.textContent = text);
  try {
    builder ??= new (await import("./build.js")).Builder(fileUrl("src/build_worker.js"), setProgress);
    const edits = sources.edits();
    let result;
    try {
      result = await builder.build(program.name, edits);
    } catch (error) {
      setProgress(`Das Übersetzen ging nicht: ${error.message}`);
      return { ok: false, diagnostics: "" };
    }
    sources.lint(result.records);
    // What the benchmark reads: compile.js's own times of the build.
    const answer = { ok: result.ok, diagnostics: result.diagnostics, milliseconds: result.milliseconds, compileMs: result.compileMs, linkMs: result.linkMs };
    const seconds = (result.milliseconds / 1000).toLocaleString("de-DE", { maximumFractionDigits: 1 });
    if (!result.ok) {
      const errors = result.records.filter((record) => record.severity === "error").length;
      learner.delete(program.name);
      await showFailure(result.diagnostics);
      setProgress(`Übersetzen fehlgeschlagen (${errors} ${errors === 1 ? "Fehler" : "Fehler"}): die Meldungen stehen im Terminal, die Stellen sind im Editor markiert.`);
      showEditorControls(program);
      return answer;
    }
    const wasm = result.wasm;
    learner.set(program.name, { module: WebAssembly.compile(wasm), wasm, edits, active: true });
    const warnings = result.records.filter((record) => record.severity === "warning").length;
    setProgress(
      `Dein eigenes Programm, übersetzt in ${seconds} s${warnings ? ` mit ${warnings} Warnung${warnings === 1 ? "" : "en"} (im Editor markiert)` : ""}, läuft im Terminal. „Original“ startet wieder unseres.`,
    );
    chosen = true;
    await start(program.name, { fresh: true });
    return answer;
  } finally {
    buildButton.disabled = false;
  }
}

/** The compiler's messages in the terminal, in its colours, in place of the session. */
async function showFailure(diagnostics) {
  const started = ++starts;
  if (!(await closeSession(started))) return;
  term.write(diagnostics.replace(/\r?\n/g, "\r\n"));
  status.textContent = "Dein Programm ließ sich nicht übersetzen: die Meldungen des Compilers stehen oben.";
  status.dataset.state = "crashed";
  updateControls(null);
}

buildButton.addEventListener("click", () => build());
originalButton.addEventListener("click", () => {
  const own = learner.get(sources.program?.name);
  if (own) own.active = false;
  buildStatus.textContent = "Unser Programm läuft wieder; deine Dateien bleiben, wie sie sind.";
  chosen = true;
  start(sources.program.name, { fresh: true });
});
document.querySelector("#reset-sources").addEventListener("click", () => {
  const program = sources.program;
  if (!program) return;
  sources.reset();
  learner.delete(program.name);
  buildStatus.textContent = "Die Dateien sind wieder die ursprünglichen; unser Programm läuft.";
  chosen = true;
  start(program.name, { fresh: true });
});
document.querySelector("#download-source").addEventListener("click", () => {
  const file = sources.files[sources.current];
  if (file) download(file.path, file.text ?? "");
});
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
