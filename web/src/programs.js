// The programs the site carries, in the order of the chooser. `pictures`: the page runs
// programs/<name>_pictures.wasm, which answers as <name>.wasm does and draws its container
// on descriptor 3.
export const programs = [
  { name: "dlistmenu", title: "dlistmenu – doppelt verkettete Liste", pictures: true },
  { name: "stackmenu", title: "stackmenu – verketteter Stack", pictures: true },
  { name: "stacksort", title: "stacksort – Stack mit Quicksort", pictures: true },
  { name: "rostersort", title: "rostersort – Studentenliste sortieren", pictures: false },
  { name: "datecalc", title: "datecalc – Wochentag und Schaltjahr", pictures: false },
  { name: "Fibonacci", title: "Fibonacci – rekursiv", pictures: false },
  { name: "fibloop", title: "fibloop – Fibonacci mit Schleife", pictures: false },
  { name: "Fakultaet", title: "Fakultaet – Fakultäten", pictures: false },
];

/** The file in programs/ the page runs for `program`, without .wasm. */
export function moduleName(program) {
  return program.pictures ? `${program.name}_pictures` : program.name;
}

/** The program named `name`, or undefined. */
export function programNamed(name) {
  return programs.find((program) => program.name === name);
}
