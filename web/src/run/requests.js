// Requests to a Worker, each answered by its id: the page posts { id, ...request }, the worker
// answers { id, value } or { id, error } (answerRequests is its side); a message without an id
// is a notice along the way (a download's progress). Prüfen's checker and the learner's
// compiler are asked this way.

/**
 * The page's side. `start()` makes the worker, with the first request; a worker that failed
 * (its script did not come, it threw) fails every request still open and is replaced by a
 * new one with the next request. `onNotice(data)` hears the notices.
 */
export class WorkerClient {
  constructor(start, { onNotice = () => {}, failed = "der Worker ließ sich nicht starten" } = {}) {
    this.start = start;
    this.onNotice = onNotice;
    this.failed = failed;
    this.worker = null;
    this.open = new Map();
    this.next = 0;
  }

  /** Posts `message` (with `transfer`) and resolves to the worker's value for it. */
  request(message, transfer = []) {
    if (!this.worker) this.listen(this.start());
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.open.set(id, { resolve, reject });
      this.worker.postMessage({ ...message, id }, transfer);
    });
  }

  /** Takes `worker`'s answers, notices and failure from now on. */
  listen(worker) {
    this.worker = worker;
    worker.onmessage = ({ data }) => {
      if (data?.id === undefined) {
        this.onNotice(data);
        return;
      }
      const call = this.open.get(data.id);
      this.open.delete(data.id);
      if (data.error !== undefined) call?.reject(new Error(data.error));
      else call?.resolve(data.value);
    };
    worker.onerror = (event) => this.terminate(new Error(event.message || this.failed));
  }

  /** Stops the worker; the requests still open fail with `error`. */
  terminate(error = new Error("der Worker wurde beendet")) {
    this.worker?.terminate();
    this.worker = null;
    for (const { reject } of this.open.values()) reject(error);
    this.open.clear();
  }
}

/**
 * The worker's side: answers each request with what `handle(request)` resolves to, or with the
 * message of what it threw. `transferOf(value)` names the buffers to hand over with a value.
 */
export function answerRequests(handle, transferOf = () => []) {
  globalThis.onmessage = async ({ data }) => {
    const { id } = data;
    try {
      const value = await handle(data);
      globalThis.postMessage({ id, value }, transferOf(value));
    } catch (error) {
      globalThis.postMessage({ id, error: String(error?.message ?? error) });
    }
  };
}
