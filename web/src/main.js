// The page: its parts made and wired together. The program chooser, the terminal with its
// sessions, the pictures, the source panel, the learner's builds and Prüfen live in their
// modules; the site (site.js) says where the files are and what this site carries.
import { features, fileUrl, newWorker } from "./site.js";
import { ProgramChooser } from "./chooser.js";
import { wireControls } from "./controls.js";
import { Preferences, settingsControls } from "./prefs.js";
import { Learner } from "./learner/learner.js";
import { PictureView } from "./pictures/pictures.js";
import { PruefenPanel } from "./pruefen/panel.js";
import { ProgramModules, loadPrograms } from "./run/modules.js";
import { parseFragment } from "./run/replay.js";
import { Sessions } from "./run/sessions.js";
import { openTerminal } from "./run/terminal.js";
import { SourcePanel } from "./source/source.js";

const DEFAULT_PROGRAM = "dlistmenu";
const $ = (selector) => document.querySelector(selector);
const status = $("#status");
const prefs = new Preferences();
settingsControls(prefs, { smaller: $("#font-smaller"), larger: $("#font-larger"), shown: $("#font-scale"), theme: $("#theme") });
const view = new PictureView($("#picture-panel"), prefs);
const term = openTerminal($("#terminal"), prefs);
// The terminal takes keys from the start: those typed before there is a session are its.
const sessions = new Sessions({
  term,
  view,
  status,
  newWorker: () => newWorker("run/program_worker.js"),
  // For the benchmark, which listens on the window; the page itself listens to none of them.
  announce: (what, detail) => dispatchEvent(new CustomEvent(`lernprogramme:${what}`, { detail })),
  onChange: (changed) => {
    updateControls(changed);
    if (view.index === view.pictures.length - 1) sources.mark(view.pictures[view.index]?.call);
  },
});
const sources = new SourcePanel($("#source-panel"), fileUrl, { onEdit: () => learner.showControls(sources.program) });
// A script may call setSource or build as soon as the page is there (a teacher's that prepares
// an exercise): they wait until the first program's files are shown.
let firstFilesShown;
const firstFiles = new Promise((resolve) => (firstFilesShown = resolve));
const filesShown = async () => {
  await firstFiles;
  await sources.loaded;
};
const editor = { panel: $("#editor-controls"), build: $("#build"), original: $("#original"), reset: $("#reset-sources"), download: $("#download-source"), progress: $("#build-status") };
const learner = new Learner({
  newWorker: () => newWorker("learner/build_worker.js"),
  sources,
  controls: editor,
  enabled: features.compiler,
  start: (name) => chosen(() => show(name, { fresh: true })),
  showFailure: (diagnostics) => sessions.clear().then((cleared) => cleared && showCompilerMessages(diagnostics)),
});
const updateControls = wireControls({ current: () => sessions.session, term, view, onStep: (picture) => sources.mark(picture?.call) });

// What the browser tests, the benchmarks and a teacher's script use; there from the start, as
// the terminal is.
window.lernprogramme = {
  term,
  view,
  get session() {
    return sessions.session;
  },
  get sources() {
    return sources;
  },
  source: (path) => sources.source(path),
  setSource: async (path, text) => {
    await filesShown();
    return sources.setSource(path, text);
  },
  build: async () => {
    await filesShown();
    return learner.build();
  },
  /** Runs `wasm` (a build of the program on show, as "Übersetzen und starten" makes one) as the learner's. */
  useBuild: async (wasm) => {
    await filesShown();
    learner.adopt(sources.program.name, wasm, sources.edits());
    await chosen(() => show(sources.program.name, { fresh: true }));
  },
  currentModule: (name) => moduleOf(programNamed(name)),
};

// Keys are taken while the list loads: the status line says the program is on its way, as the
// session will (in the same words, so the live region speaks once).
status.textContent = "Das Programm wird geladen …";
status.dataset.state = "loading";
const programs = await loadPrograms(fileUrl).catch((error) => {
  // A site without its list can start nothing; the status line says why.
  status.textContent = `Die Liste der Programme ließ sich nicht laden: ${error.message}`;
  status.dataset.state = "crashed";
  throw error;
});
const programNamed = (name) => programs.find((program) => program.name === name);
const modules = new ProgramModules(fileUrl);
/** The module the page runs of `program`: the learner's build once there is one, else ours. */
const moduleOf = (program) => learner.moduleOf(program.name) ?? modules.get(program.module);

// The terminal takes the focus when the learner chose the program, not on every start; it moves
// on from where the focus was when they chose.
let choseFrom = null;
function chosen(then) {
  choseFrom = document.activeElement;
  return then();
}
const chooser = new ProgramChooser($("#programs"), $("#program-title"), programs, () => (choseFrom = document.activeElement));

/**
 * Shows the program the fragment names: its kept session if there is one, the session the
 * fragment's input replays, or afresh (`fresh`, "Neu starten").
 */
async function show(fragment, { fresh = false } = {}) {
  const { name, replay } = parseFragment(fragment);
  const program = programNamed(name === "" ? DEFAULT_PROGRAM : name);
  const from = choseFrom;
  choseFrom = null;
  if (!(await sessions.clear())) return;
  chooser.select(program?.name ?? null);
  learner.showControls(program);
  if (!program) {
    view.clear(false);
    status.textContent = `Ein Programm „${name}“ gibt es hier nicht. Die Programme: ${programs.map((p) => p.name).join(", ")}.`;
    status.dataset.state = "unknown";
    firstFilesShown(sources.show(null, Promise.resolve()));
    updateControls(null);
    sessions.dropEarlyKeys();
    return;
  }
  view.clear(program.pictures);
  const own = learner.sessionOptions(program.name);
  // Once replayed, the session is kept as any other: a reload brings it back, not the link.
  if (replay) history.replaceState(null, "", `#${encodeURIComponent(program.name)}`);
  const session = sessions.open(program, moduleOf(program), { fresh, replay, own });
  // The code beside the run waits for the program's first prompt: it is not what one waits for.
  // The learner's files stay as they are, markers and all, while their own build runs.
  if (!own || sources.program !== program) sources.show(program, session.started);
  firstFilesShown(sources.loaded);
  const focused = document.activeElement;
  if (focused === document.body || (from && focused === from)) term.focus();
}

/** The compiler's messages in the terminal, in its colours, in place of the session. */
function showCompilerMessages(diagnostics) {
  term.write(diagnostics.replace(/\r?\n/g, "\r\n"));
  status.textContent = "Dein Programm ließ sich nicht übersetzen: die Meldungen des Compilers stehen oben.";
  status.dataset.state = "crashed";
  updateControls(null);
}

addEventListener("hashchange", () => show(location.hash));
$("#restart").addEventListener("click", () => chosen(() => show(chooser.current, { fresh: true })));
addEventListener("pagehide", () => sessions.keep());

// Prüfen: the shown program's cases on the module the page would run.
if (features.pruefen) {
  const pruefen = new PruefenPanel($("#check-panel"), $("#check"), newWorker, { shown: () => programNamed(chooser.current), moduleOf });
  window.lernprogramme.check = () => pruefen.checkShown();
}
// A second visit takes the site from the browser's cache (sw.js), over http(s) only.
if (features.serviceWorker && "serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register(fileUrl("sw.js")).catch(() => {});
}

show(location.hash);
fetch(fileUrl("site.json"))
  .then((response) => response.json())
  .then(({ version }) => ($("#site-version").textContent = `Lernprogramme ${version}`))
  .catch(() => {});
