// The page: the program chooser, the terminal, the status line and the pictures.
import { ProgramSession } from "./session.js";
import { PictureView } from "./pictures.js";
import { ProgramChooser } from "./chooser.js";
import { Preferences, settingsControls } from "./prefs.js";
import { openTerminal } from "./terminal.js";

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

/** A file of the site; the self-contained page hands in its embedded files as blob: URLs. */
function fileUrl(path) {
  return globalThis.lernprogrammeFiles?.[path] ?? new URL(`../${path}`, import.meta.url);
}

/** The programs the site carries, in the chooser's order, as the build lists them. */
async function loadPrograms() {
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
let session = null;
let starts = 0;

function newWorker() {
  worker?.terminate();
  worker = globalThis.lernprogrammeNewWorker?.() ?? new Worker(fileUrl("src/runner.js"), { type: "module" });
}

/** Starts `name` afresh in a cleared terminal. */
async function start(name) {
  // A later start (a click while this one loads) wins.
  const started = ++starts;
  const program = programNamed(name) ?? programNamed(DEFAULT_PROGRAM);
  chooser.select(program.name);
  // Where the focus was when the learner chose: it moves on from there, not from elsewhere.
  const choseFrom = chosen ? document.activeElement : null;
  chosen = false;
  // A run under way cannot be interrupted inside the worker; a new worker replaces it.
  if (!worker || session?.busy) newWorker();
  session?.close();
  session = null;
  // What the old program wrote may still wait in the terminal's queue; it goes before the reset.
  await new Promise((done) => term.write("", done));
  if (started !== starts) return;
  term.reset();
  view.clear(program.pictures);
  status.textContent = "Das Programm wird geladen …";
  status.dataset.state = "loading";
  try {
    const module = await moduleOf(program.module);
    if (started !== starts) return;
    session = new ProgramSession({ program, module, worker, term, view, status });
  } catch (error) {
    status.textContent = `Das Programm ließ sich nicht laden: ${error.message}`;
    status.dataset.state = "crashed";
  }
  const focused = document.activeElement;
  if (focused === document.body || (choseFrom && focused === choseFrom)) term.focus();
}

function nameInFragment() {
  return decodeURIComponent(location.hash.slice(1));
}

window.addEventListener("hashchange", () => start(nameInFragment()));
document.querySelector("#restart").addEventListener("click", () => {
  chosen = true;
  start(chooser.current);
});
term.onData((data) => session?.type(data));

// What the browser tests and the benchmark look at.
window.lernprogramme = {
  term,
  view,
  get session() {
    return session;
  },
};

start(nameInFragment());
