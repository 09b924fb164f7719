// A flood of portal calls in the real window: 2,000 page fetches through bw_fetch against a portal that holds its
// answers. The app keeps a bounded number of threads and exchanges, serves its own files meanwhile, and answers
// every call.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import https from "node:https";
import { launchApp, waitFor } from "./lib/app.mjs";
import { listenAsPortal, portalTls } from "./lib/portal.mjs";

// The relay runs this many exchanges at once; every further call waits in its queue.
const EXCHANGES_AT_ONCE = 32;
// Threads the app may start beyond its idle count: the relay's workers, the name lookups of their exchanges, the
// file server's workers, and the web engine's and GLib's own helpers. Unbounded, the flood made a thread per call.
const EXTRA_THREADS = 2 * EXCHANGES_AT_ONCE + 48;
// Many times both bounds: a thread or an exchange per call shows at once.
const CALLS = 2000;
const LONG = 240000;

// Plays a slow portal: holds every answer until release(), then answers each after a short while.
function startPortal() {
  const portal = { open: 0, mostOpen: 0, held: [], released: false };
  const answer = (req, res) => {
    portal.open--;
    res.writeHead(200, { "content-type": "text/plain" });
    res.end(`answer ${req.url}`);
  };
  const server = https.createServer(portalTls(), (req, res) => {
    portal.open++;
    portal.mostOpen = Math.max(portal.mostOpen, portal.open);
    req.resume();
    req.on("end", () => {
      if (portal.released) setTimeout(() => answer(req, res), 20);
      else portal.held.push(() => answer(req, res));
    });
  });
  portal.release = () => {
    portal.released = true;
    for (const send of portal.held.splice(0)) send();
  };
  portal.close = () => new Promise((ok) => server.close(ok));
  return listenAsPortal(server).then(() => portal);
}

test("2,000 portal calls to a slow portal: bounded threads, files still served, every call answered", async () => {
  const portal = await startPortal();
  let app;
  try {
    app = await launchApp({ harness: "shell-fixture-harness" });
    await app.waitForLoad("appshell://localhost/");
    await flood(app, portal);
  } finally {
    await app?.kill();
    await portal.close();
  }
});

async function flood(app, portal) {
  const threads = () => readdirSync(`/proc/${app.pid}/task`).length;
  const idleThreads = threads();
  let mostThreads = idleThreads;
  const sampler = setInterval(() => (mostThreads = Math.max(mostThreads, threads())), 50);
  const assertThreadsBounded = () =>
    assert.ok(mostThreads - idleThreads <= EXTRA_THREADS, `the app went from ${idleThreads} to ${mostThreads} threads`);
  try {
    await app.run(`
      window.flood = { done: 0, wrong: [] };
      for (let i = 0; i < ${CALLS}; i++) {
        fetch("/api/slow/" + i).then((r) => r.text()).then(
          (text) => { if (text !== "answer /api/slow/" + i) flood.wrong.push(i + ": " + text); },
          (error) => flood.wrong.push(i + ": " + error)).finally(() => flood.done++);
      }`);
    await waitFor(() => portal.held.length >= EXCHANGES_AT_ONCE, "the relay to fill its exchanges", LONG);
    assertThreadsBounded();

    // Every exchange is stuck on the portal: the app's own files do not queue behind them.
    const page = await app.run(`const r = await fetch("/folder/"); return [r.status, await r.text()];`);
    assert.equal(page[0], 200);
    assert.match(page[1], /Folder page/);
    assert.equal(await app.eval("flood.done"), 0);
    assert.equal(portal.held.length, EXCHANGES_AT_ONCE);

    portal.release();
    await waitFor(async () => (await app.eval("flood.done")) === CALLS, "every call to be answered", LONG);
    assert.deepEqual(await app.eval("flood.wrong.slice(0, 5)"), []);
  } finally {
    clearInterval(sampler);
  }
  assert.equal(portal.mostOpen, EXCHANGES_AT_ONCE);
  assertThreadsBounded();
}
