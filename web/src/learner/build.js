// The page's side of the build worker (build_worker.js): made with the first build, so that a
// page whose learner never compiles loads nothing of the compiler.
import { WorkerClient } from "../run/requests.js";

/** Bytes as the progress line shows them. */
const megabytes = (bytes) => (bytes / 1e6).toLocaleString("de-DE", { maximumFractionDigits: 1, minimumFractionDigits: 1 });

/** Builds and explains through the build worker, which it starts with its first request and owns. */
export class Builder {
  /** `newWorker()` starts build_worker.js; `onProgress(text)` hears the progress line. */
  constructor(newWorker, onProgress = () => {}) {
    this.onProgress = onProgress;
    this.explaining = null;
    this.worker = new WorkerClient(newWorker, {
      failed: "der Compiler ließ sich nicht starten",
      onNotice: (notice) => {
        if (notice.type === "progress") {
          const percent = notice.total > 0 ? Math.floor((100 * notice.done) / notice.total) : 0;
          this.onProgress(`Der Compiler wird geladen: ${percent} % (${megabytes(notice.done)} von ${megabytes(notice.total)} MB) …`);
        } else if (notice.type === "started") {
          this.onProgress("Der Compiler startet …");
        }
      },
    });
  }

  /** compile.js's build of `program` with `edits` ({path: text}); its wasm a Uint8Array or null. */
  async build(program, edits) {
    this.onProgress("Übersetzen …");
    return this.worker.request({ type: "build", program, edits });
  }

  /**
   * A German sentence for the fault `fault` ({message, stack}) a run of `wasm` ended with:
   * the function, and the line where the line tables know it.
   */
  async explain(fault, wasm) {
    this.explaining ??= import("../../learner/compile.js");
    const { explainFault } = await this.explaining;
    const error = { message: fault.message, stack: fault.stack };
    let where = null;
    try {
      where = await this.worker.request({ type: "locate", fault: error, wasm: wasm.slice() });
    } catch {
      // Without the line the function is still named.
    }
    return explainFault(error, where);
  }
}
