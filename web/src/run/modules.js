// The programs the site carries: their list (programs.json, which the build writes) and their
// modules, each fetched and compiled once; every run instantiates one afresh.

/** The programs of the site in the chooser's order, as `fileUrl("programs.json")` lists them. */
export async function loadPrograms(fileUrl) {
  const response = await fetch(fileUrl("programs.json"));
  if (!response.ok) throw new Error(`programs.json: ${response.status}`);
  return response.json();
}

/** The compiled WebAssembly modules of the site's programs; owns them for the page's life. */
export class ProgramModules {
  /** `fileUrl(path)` is the URL of a file of the site. */
  constructor(fileUrl) {
    this.fileUrl = fileUrl;
    this.modules = new Map();
  }

  /** A promise of the compiled module `name` ("dlistmenu_pictures"), fetched on first use. */
  get(name) {
    if (!this.modules.has(name)) {
      const compiled = Promise.resolve()
        .then(() => fetch(this.fileUrl(`programs/${name}.wasm`)))
        .then((response) => {
          if (!response.ok) throw new Error(`${name}.wasm: ${response.status}`);
          return response.arrayBuffer();
        })
        .then((bytes) => WebAssembly.compile(bytes));
      this.modules.set(name, compiled);
    }
    return this.modules.get(name);
  }
}
