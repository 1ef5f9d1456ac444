// The site the page runs in: where its files are, how its workers start, what it carries. The
// one-file page (single.mjs) bundles its own module in this one's place (web/single_site.js),
// with the same exports.

/** What this site has beside the programs: Prüfen, the learner's compiler, a service worker. */
export const features = { pruefen: true, compiler: true, serviceWorker: true };

/** The URL of `path`, a file of the site from its root ("programs.json", "src/dlistmenu/List.cpp"). */
export function fileUrl(path) {
  return new URL(`../${path}`, import.meta.url);
}

/** A module worker running `script`, a path below src/ ("run/program_worker.js"). */
export function newWorker(script) {
  return new Worker(new URL(script, import.meta.url), { type: "module" });
}
