// Prüfen in a Worker, as the page uses it: the page posts { id, call, args } with call "cases"
// or "judge" and the arguments of pruefen.js's functions of those names, and gets back
// { id, value } or { id, error }. Pyodide starts with the first message.
import { loadChecker } from "./pruefen.js";

const CALLS = new Set(["cases", "judge"]);
let checker = null;

onmessage = async ({ data: { id, call, args = [] } }) => {
  try {
    if (!CALLS.has(call)) throw new Error(`no call ${JSON.stringify(call)}: ${[...CALLS].join(", ")}`);
    // A start that failed (a file that did not come) is tried again with the next call.
    checker ??= loadChecker().catch((error) => {
      checker = null;
      throw error;
    });
    postMessage({ id, value: await (await checker)[call](...args) });
  } catch (error) {
    postMessage({ id, error: String(error?.message ?? error) });
  }
};
