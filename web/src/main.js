// The page: its parts made and wired together. The terminal with its sessions, the pictures,
// the source panel, the learner's builds and Prüfen live in their folders, the program on show
// in shown.js; the site (site.js) says where the files are and what this site carries.
import { features, fileUrl, newWorker } from "./site.js";
import { wireControls } from "./controls.js";
import { Preferences, settingsControls } from "./prefs.js";
import { ShownProgram } from "./shown.js";
import { Learner } from "./learner/learner.js";
import { PictureView } from "./pictures/pictures.js";
import { PruefenPanel } from "./pruefen/panel.js";
import { loadPrograms } from "./run/modules.js";
import { Sessions } from "./run/sessions.js";
import { openTerminal } from "./run/terminal.js";
import { SourcePanel } from "./source/source.js";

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
const learner = new Learner({
  newWorker: () => newWorker("learner/build_worker.js"),
  sources,
  controls: { panel: $("#editor-controls"), build: $("#build"), original: $("#original"), reset: $("#reset-sources"), download: $("#download-source"), progress: $("#build-status") },
  enabled: features.compiler,
  start: (name) => shown.restart(name),
  showFailure: (diagnostics) => shown.showCompilerMessages(diagnostics),
});
const updateControls = wireControls({ current: () => sessions.session, term, view, onStep: (picture) => sources.mark(picture?.call) });
const shown = new ShownProgram({ sessions, view, sources, learner, term, status, updateControls, fileUrl });

// What the browser tests, the benchmarks and a teacher's script use, there from the start as
// the terminal is; a script may call setSource or build at once (a teacher's that prepares an
// exercise): they wait until the first program's files are shown.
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
    await shown.filesShown();
    return sources.setSource(path, text);
  },
  build: async () => {
    await shown.filesShown();
    return learner.build();
  },
  /** Runs `wasm` (a build of the program on show, as "Übersetzen und starten" makes one) as the learner's. */
  useBuild: async (wasm) => {
    await shown.filesShown();
    learner.adopt(sources.program.name, wasm, sources.edits());
    await shown.restart(sources.program.name);
  },
  currentModule: (name) => shown.moduleOf(shown.named(name)),
};

addEventListener("hashchange", () => shown.show(location.hash));
$("#restart").addEventListener("click", () => shown.restart(shown.chooser?.current));
addEventListener("pagehide", () => sessions.keep());

// Keys are taken while the list loads: the status line says the program is on its way, as the
// session will (in the same words, so the live region speaks once).
shown.say("Das Programm wird geladen …", "loading");
const programs = await loadPrograms(fileUrl).catch((error) => {
  // A site without its list can start nothing; the status line says why.
  shown.say(`Die Liste der Programme ließ sich nicht laden: ${error.message}`, "crashed");
  throw error;
});
shown.start(programs, $("#programs"), $("#program-title"));

// Prüfen: the shown program's cases on the module the page would run.
if (features.pruefen) {
  const pruefen = new PruefenPanel($("#pruefen-panel"), $("#pruefen"), newWorker, { shown: () => shown.current ?? null, moduleOf: (program) => shown.moduleOf(program) });
  window.lernprogramme.check = () => pruefen.checkShown();
}
// A second visit takes the site from the browser's cache (sw.js), over http(s) only.
if (features.serviceWorker && "serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register(fileUrl("sw.js")).catch(() => {});
}
fetch(fileUrl("site.json"))
  .then((response) => response.json())
  .then(({ version }) => ($("#site-version").textContent = `Lernprogramme ${version}`))
  .catch(() => {});
