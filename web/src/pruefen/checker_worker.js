// Prüfen's checker in a Worker, as the page uses it: the page posts { id, call, args } with
// call "limits", "cases" or "judge" and the arguments of pruefen.js's functions of those names,
// and gets back { id, value } or { id, error } (run/requests.js). Pyodide starts with the
// first request.
import { answerRequests } from "../run/requests.js";
import { loadChecker } from "./pruefen.js";

const CALLS = new Set(["limits", "cases", "judge"]);
let checker = null;

answerRequests(async ({ call, args = [] }) => {
  if (!CALLS.has(call)) throw new Error(`no call ${JSON.stringify(call)}: ${[...CALLS].join(", ")}`);
  // A start that failed (a file that did not come) is tried again with the next call.
  checker ??= loadChecker().catch((error) => {
    checker = null;
    throw error;
  });
  return (await checker)[call](...args);
});
