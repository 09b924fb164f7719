// A worker that runs out of memory answers its own call with the reason, and its pool goes on serving. The harness
// is started with PEMBLO_FAIL_WORKER_NEW_FROM: every allocation of that size or more off the main thread fails as
// when memory runs out, without the memory being taken first.
import { test } from "node:test";
import assert from "node:assert/strict";
import { launchApp } from "./lib/app.mjs";
import { blackPng } from "./lib/png.mjs";

const FAIL_FROM = 32 << 20;

test("out of memory on an image or parser worker rejects that call alone, and the app goes on", async (t) => {
  const app = await launchApp({ harness: "shell-fixture-harness", env: { PEMBLO_FAIL_WORKER_NEW_FROM: String(FAIL_FROM) } });
  t.after(() => app.kill());
  await app.waitForLoad("appshell://localhost/");
  // Each call's answer, or the text it was rejected with.
  const settle = (calls) => app.run(`
    const settle = (name, args) => window.__appshellInvoke(name, args)
      .then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: e instanceof Error ? e.message : String(e) }));
    return Promise.all([${calls.join(",")}]);`);

  // 4096 x 4096 pixels take 64 MiB: as many at once as the image pool has workers, and more, then a small image.
  const large = `settle("plugin:image|from_bytes", { bytes: ${JSON.stringify([...blackPng(4096)])} })`;
  const small = `settle("plugin:image|from_bytes", { bytes: ${JSON.stringify([...blackPng(16)])} })`;
  const answers = await settle([...Array(6).fill(large), small]);
  const outOfMemory = { ok: false, error: "command plugin:image|from_bytes failed: out of memory" };
  assert.deepEqual(answers.slice(0, 6), Array(6).fill(outOfMemory));
  assert.equal(answers[6].ok, true, JSON.stringify(answers[6]));
  assert.deepEqual(await settle([`settle("plugin:image|size", { rid: ${answers[6].value} })`]),
    [{ ok: true, value: { width: 16, height: 16 } }]);

  // A message over 256 KiB is parsed on a worker: one whose text argument needs more than the limit cannot be read
  // there, one that needs less is answered as ever.
  const withPadding = (bytes) => `settle("plugin:app|name", { padding: "x".repeat(${bytes}) })`;
  assert.deepEqual(await settle([withPadding(FAIL_FROM + (1 << 20)), withPadding(1 << 20)]), [
    { ok: false, error: "command failed: out of memory" },
    { ok: true, value: "Pemblo Velmora" },
  ]);
});
