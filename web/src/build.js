// The page's side of the build worker (build_worker.js): made with the first build, so that a
// page whose learner never compiles loads nothing of the compiler.

/** Bytes as the progress line shows them. */
const megabytes = (bytes) => (bytes / 1e6).toLocaleString("de-DE", { maximumFractionDigits: 1, minimumFractionDigits: 1 });

export class Builder {
  /** `workerUrl` is build_worker.js's address; `onProgress(text)` hears the progress line. */
  constructor(workerUrl, onProgress = () => {}) {
    this.workerUrl = workerUrl;
    this.onProgress = onProgress;
    this.worker = null;
    this.pending = new Map();
    this.next = 0;
    this.explaining = null;
  }

  start() {
    if (this.worker) return;
    this.worker = new Worker(this.workerUrl, { type: "module" });
    this.worker.onmessage = ({ data }) => {
      if (data.type === "progress") {
        const percent = data.total > 0 ? Math.floor((100 * data.done) / data.total) : 0;
        this.onProgress(`Der Compiler wird geladen: ${percent} % (${megabytes(data.done)} von ${megabytes(data.total)} MB) …`);
        return;
      }
      if (data.type === "started") {
        this.onProgress("Der Compiler startet …");
        return;
      }
      const { resolve, reject } = this.pending.get(data.id);
      this.pending.delete(data.id);
      if (data.type === "failed") reject(new Error(data.error));
      else resolve(data);
    };
    this.worker.onerror = (event) => {
      const error = new Error(event.message || "der Compiler ließ sich nicht starten");
      for (const { reject } of this.pending.values()) reject(error);
      this.pending.clear();
      this.worker = null;
    };
  }

  request(message, transfer = []) {
    this.start();
    return new Promise((resolve, reject) => {
      const id = this.next++;
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ ...message, id }, transfer);
    });
  }

  /** compile.js's build of `program` with `edits` ({path: text}); its wasm a Uint8Array or null. */
  async build(program, edits) {
    this.onProgress("Übersetzen …");
    return (await this.request({ type: "build", program, edits })).result;
  }

  /**
   * A German sentence for the fault `fault` ({message, stack}) a run of `wasm` ended with:
   * the function, and the line where the line tables know it.
   */
  async explain(fault, wasm) {
    this.explaining ??= import("../learner/compile.js");
    const { explainFault } = await this.explaining;
    const error = { message: fault.message, stack: fault.stack };
    let where = null;
    try {
      where = (await this.request({ type: "locate", fault: error, wasm: wasm.slice() })).where;
    } catch {
      // Without the line the function is still named.
    }
    return explainFault(error, where);
  }
}
