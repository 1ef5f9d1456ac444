// The worker request client: each request answered by its id, in whatever order the answers
// come; notices handed on; a worker that fails fails what is open and is replaced.
import assert from "node:assert/strict";
import { test } from "node:test";
import { WorkerClient, answerRequests } from "../../src/run/requests.js";

/** A worker that keeps what it is sent; `answer(data)` plays its reply, `fail(message)` its error. */
class FakeWorker {
  constructor() {
    this.sent = [];
    this.terminated = false;
  }

  postMessage(message, transfer) {
    this.sent.push({ message, transfer });
  }

  answer(data) {
    this.onmessage({ data });
  }

  fail(message) {
    this.onerror({ message });
  }

  terminate() {
    this.terminated = true;
  }
}

/** A client and the workers it started. */
function client(options) {
  const workers = [];
  const made = new WorkerClient(() => {
    workers.push(new FakeWorker());
    return workers.at(-1);
  }, options);
  return { made, workers };
}

test("no worker before the first request; answers go to their requests by id, in any order", async () => {
  const { made, workers } = client();
  assert.equal(workers.length, 0);
  const first = made.request({ call: "cases", args: ["dlistmenu"] });
  const second = made.request({ call: "limits" });
  const [worker] = workers;
  assert.deepEqual(worker.sent.map(({ message }) => message), [
    { call: "cases", args: ["dlistmenu"], id: 0 },
    { call: "limits", id: 1 },
  ]);
  worker.answer({ id: 1, value: { timeout: 10 } });
  worker.answer({ id: 0, error: "no cases for \"x\"" });
  assert.deepEqual(await second, { timeout: 10 });
  await assert.rejects(first, /no cases for "x"/);
  assert.equal(workers.length, 1, "one worker for all");
});

test("a message without an id is a notice; a value of undefined or 0 still answers", async () => {
  const notices = [];
  const { made, workers } = client({ onNotice: (notice) => notices.push(notice) });
  const asked = made.request({ type: "build" });
  const zero = made.request({ type: "count" });
  workers[0].answer({ type: "progress", done: 1, total: 2 });
  workers[0].answer({ id: 1, value: 0 });
  workers[0].answer({ id: 0 });
  assert.deepEqual(notices, [{ type: "progress", done: 1, total: 2 }]);
  assert.equal(await zero, 0);
  assert.equal(await asked, undefined);
});

test("the buffers to hand over go with the request", () => {
  const { made, workers } = client();
  const wasm = new Uint8Array(4);
  made.request({ type: "locate", wasm }, [wasm.buffer]);
  assert.deepEqual(workers[0].sent[0].transfer, [wasm.buffer]);
});

test("a worker that fails fails every open request and is replaced with the next", async () => {
  const { made, workers } = client({ failed: "der Compiler ließ sich nicht starten" });
  const open = [made.request({ type: "a" }), made.request({ type: "b" })];
  workers[0].fail("");
  for (const request of open) await assert.rejects(request, /^Error: der Compiler ließ sich nicht starten$/);
  assert.equal(workers[0].terminated, true);
  const next = made.request({ type: "c" });
  assert.equal(workers.length, 2, "a new worker");
  workers[1].answer({ id: 2, value: "done" });
  assert.equal(await next, "done");
  // An answer the old worker still had on its way goes nowhere.
  assert.doesNotThrow(() => workers[0].answer({ id: 0, value: "late" }));
});

test("a worker's own error message is the requests' error", async () => {
  const { made, workers } = client();
  const open = made.request({});
  workers[0].fail("Uncaught SyntaxError: kaputt");
  await assert.rejects(open, /^Error: Uncaught SyntaxError: kaputt$/);
});

test("answerRequests answers with the handler's value, or with the message of what it threw", async () => {
  const posted = [];
  globalThis.postMessage = (message, transfer) => posted.push({ message, transfer });
  try {
    const buffer = new ArrayBuffer(8);
    answerRequests(
      async ({ call }) => {
        if (call === "broken") throw new Error("kaputt");
        return call === "bytes" ? { bytes: buffer } : call.length;
      },
      (value) => (value?.bytes ? [value.bytes] : []),
    );
    await globalThis.onmessage({ data: { id: 3, call: "four" } });
    await globalThis.onmessage({ data: { id: 4, call: "broken" } });
    await globalThis.onmessage({ data: { id: 5, call: "bytes" } });
    assert.deepEqual(posted, [
      { message: { id: 3, value: 4 }, transfer: [] },
      { message: { id: 4, error: "kaputt" }, transfer: undefined },
      { message: { id: 5, value: { bytes: buffer } }, transfer: [buffer] },
    ]);
  } finally {
    delete globalThis.postMessage;
    delete globalThis.onmessage;
  }
});
