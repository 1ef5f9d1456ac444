// The worker that compiles a learner's files: the compiler (vendor/clang, @yowasp/clang) is
// loaded with the first request and stays loaded, its modules compiled, for every later build
// of the page. One request at a time, each answered by id.
//
//   { id, type: "build", program, edits }  → { id, type: "built", result } (compile.js's build)
//   { id, type: "locate", fault, wasm }    → { id, type: "located", where } (locateFault)
//   while the compiler loads, { type: "progress", done, total } and then { type: "started" }.

let compiler = null;
let runLLVM = null;

/** compile.js's LearnerCompiler on the compiler, made once; progress is posted while it downloads. */
function load() {
  compiler ??= (async () => {
    const [clang, compile] = await Promise.all([import("../vendor/clang/bundle.js"), import("../learner/compile.js")]);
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
    const files = new URL("../learner/", import.meta.url);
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

onmessage = async ({ data }) => {
  const { id } = data;
  try {
    const { learner, compile } = await load();
    if (data.type === "build") {
      const result = await learner.build(data.program, data.edits);
      // A copy of its own: the output may be a view of a larger buffer.
      const wasm = result.wasm?.slice() ?? null;
      postMessage({ id, type: "built", result: { ...result, wasm } }, wasm ? [wasm.buffer] : []);
    } else if (data.type === "locate") {
      const where = await compile.locateFault(runLLVM, data.fault, data.wasm);
      postMessage({ id, type: "located", where });
    }
  } catch (error) {
    postMessage({ id, type: "failed", error: String(error?.message ?? error) });
  }
};
