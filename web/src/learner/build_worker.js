// The worker that compiles a learner's files: the compiler (vendor/clang, @yowasp/clang) is
// loaded with the first request and stays loaded, its modules compiled, for every later build
// of the page. One request at a time, each answered by id (run/requests.js):
//
//   { id, type: "build", program, edits }  → { id, value } with compile.js's build
//   { id, type: "locate", fault, wasm }    → { id, value } with locateFault's place
//   while the compiler loads, { type: "progress", done, total } and then { type: "started" }.
import { answerRequests } from "../run/requests.js";

let compiler = null;
let runLLVM = null;

/** compile.js's LearnerCompiler on the compiler, made once; progress is posted while it downloads. */
function load() {
  compiler ??= (async () => {
    const [clang, compile] = await Promise.all([import("../../vendor/clang/bundle.js"), import("../../learner/compile.js")]);
    let started = false;
    runLLVM = (args, tree, options) =>
      clang.runLLVM(args, tree, {
        ...options,
        fetchProgress: ({ totalLength, doneLength }) => {
          postMessage({ type: "progress", done: doneLength, total: totalLength });
          if (doneLength >= totalLength && !started) {
            started = true;
            postMessage({ type: "started" });
          }
        },
      });
    const files = new URL("../../learner/", import.meta.url);
    const learner = new compile.LearnerCompiler({
      runLLVM,
      async load(path) {
        const response = await fetch(new URL(path, files));
        if (!response.ok) throw new Error(`learner/${path}: ${response.status}`);
        return new Uint8Array(await response.arrayBuffer());
      },
    });
    return { learner, compile };
  })();
  return compiler;
}

answerRequests(
  async (request) => {
    const { learner, compile } = await load();
    if (request.type === "build") {
      const result = await learner.build(request.program, request.edits);
      // A copy of its own: the output may be a view of a larger buffer.
      return { ...result, wasm: result.wasm?.slice() ?? null };
    }
    if (request.type === "locate") return compile.locateFault(runLLVM, request.fault, request.wasm);
    throw new Error(`no request ${JSON.stringify(request.type)}: build, locate`);
  },
  (value) => (value?.wasm ? [value.wasm.buffer] : []),
);
