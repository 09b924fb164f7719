// Page events in the real window: an event reaches the document that listened and no other, even when the window
// moves on while events are on their way; the listening page gets every one of them; a navigation that never
// replaces the page keeps its listeners.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { launchApp } from "./lib/app.mjs";

// The page the window moves on to: it records every shell event that reaches it, from its very first script on.
const NEXT_PAGE = `<!DOCTYPE html><meta charset="utf-8"><title>Next</title><script>
  window.caught = [];
  addEventListener("appshell:event", (e) => window.caught.push(e.detail), true);
</script>`;

// Loopback pages under "localhost", which stay in the window: the next page, an empty answer and a download.
async function startPages() {
  const server = http.createServer((req, res) => {
    if (req.url.startsWith("/next")) res.writeHead(200, { "content-type": "text/html; charset=utf-8" }).end(NEXT_PAGE);
    else if (req.url.startsWith("/empty")) res.writeHead(204).end();
    else if (req.url.startsWith("/file"))
      res.writeHead(200, { "content-type": "application/octet-stream",
        "content-disposition": 'attachment; filename="events.bin"' }).end("bytes");
    else res.writeHead(404).end();
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { origin: `http://localhost:${server.address().port}`, close: () => new Promise((ok) => server.close(ok)) };
}

let app;
let pages;
before(async () => {
  pages = await startPages();
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
after(async () => {
  await app?.kill();
  await pages?.close();
});

// Sends the window to `url` from the current page and waits for the load; a script whose page goes away would
// never answer.
async function navigate(url, loaded = url) {
  const from = app.loads().length;
  await app.run(`setTimeout(() => { location.href = ${JSON.stringify(url)}; }); return null;`);
  await app.waitForLoad(loaded, { after: from });
}

test("an app page's events never reach the page that replaces it, however close they come", async () => {
  const ROUNDS = 24;
  const leaks = [];
  let sent = 0;
  for (let round = 0; round < ROUNDS; round++) {
    await navigate(`appshell://localhost/?round=${round}`);
    // Two listeners, and emits in bursts that go on until the page is gone, so deliveries are still on their way
    // when the next page commits.
    const from = app.loads().length;
    await app.run(`
      const invoke = window.__appshellInvoke;
      await invoke("plugin:event|listen", { event: "secret" });
      await invoke("plugin:event|listen", { event: "secret" });
      let n = 0;
      (function burst() {
        for (let i = 0; i < 40; i++)
          invoke("plugin:event|emit", { event: "secret", payload: { secret: "APP-PAGE-ONLY", n: n++ } }).catch(() => {});
        window.sentSoFar = n;
        setTimeout(burst, 0);
      })();
      setTimeout(() => { location.href = ${JSON.stringify(`${pages.origin}/next?round=${round}`)}; }, ${round % 4} * 5);
      return null;`);
    await app.waitForLoad(`/next?round=${round}`, { after: from });
    // The page's answer comes after every delivery the shell sent before it: whatever was on its way has arrived.
    const caught = await app.eval("window.caught");
    if (caught.length) leaks.push({ round, caught: caught.slice(0, 3), count: caught.length });
    sent++;
  }
  assert.equal(sent, ROUNDS);
  assert.deepEqual(leaks, []);
});

test("the listening page gets every event once per listener, in order, with one payload for its listeners",
  async () => {
    await navigate("appshell://localhost/?every");
    const EMITS = 1000;
    const got = await app.run(`
      const invoke = window.__appshellInvoke;
      const ids = [];
      for (let i = 0; i < 3; i++) ids.push(await invoke("plugin:event|listen", { event: "count" }));
      const other = await invoke("plugin:event|listen", { event: "elsewhere" });
      const seen = new Map(ids.map((id) => [id, []]));
      const payloads = [];
      const done = new Promise((resolve) => addEventListener("appshell:event", (e) => {
        const { event, id, payload } = e.detail;
        if (event === "done") return resolve();
        seen.get(id).push(payload.n);
        if (id === ids[0]) payloads.push(payload);
        else if (payloads[payload.n] !== payload) payloads.failed = true;
      }));
      const calls = [];
      for (let n = 0; n < ${EMITS}; n++) calls.push(invoke("plugin:event|emit", { event: "count", payload: { n } }));
      await Promise.all(calls);
      await invoke("plugin:event|listen", { event: "done" });
      await invoke("plugin:event|emit", { event: "done" });
      await done;
      return { ids, other, seen: [...seen.values()], shared: !payloads.failed };`);
    const expected = Array.from({ length: EMITS }, (_, n) => n);
    for (const received of got.seen) assert.deepEqual(received, expected);
    assert.equal(got.shared, true, "the listeners of one page were handed different payload objects");
  });

test("a page cannot call the delivery itself, nor replace it", async () => {
  await navigate("appshell://localhost/?forged");
  const got = await app.run(`
    const invoke = window.__appshellInvoke;
    const id = await invoke("plugin:event|listen", { event: "ping" });
    const seen = [];
    addEventListener("appshell:event", (e) => seen.push(e.detail));
    for (const token of ["", "0".repeat(32), undefined, null, { toString: () => "x" }])
      window.__appshellDeliverEvent(token, "appshell:event", "ping", JSON.stringify([id]), '{"forged":true}');
    let replaced = true;
    try { window.__appshellDeliverEvent = () => {}; replaced = window.__appshellDeliverEvent.length === 0; }
    catch { replaced = false; }
    const next = new Promise((resolve) => addEventListener("appshell:event", resolve, { once: true }));
    await invoke("plugin:event|emit", { event: "ping", payload: { real: true } });
    await next;
    return { id, seen, replaced };`);
  assert.deepEqual(got.seen, [{ event: "ping", id: got.id, payload: { real: true } }]);
  assert.equal(got.replaced, false);
});

test("a navigation that never replaces the page keeps its listeners", async () => {
  await navigate("appshell://localhost/?stays");
  await app.run(`
    window.stayed = true;
    window.heard = [];
    await window.__appshellInvoke("plugin:event|listen", { event: "still" });
    addEventListener("appshell:event", (e) => window.heard.push(e.detail.payload));
    return null;`);
  const attempts = [
    // Refused by the navigation policy: sent to the default browser instead.
    { what: "external", url: "https://example.com/elsewhere", settled: () => app.waitForOpened((u) => u.includes("elsewhere")) },
    // Nothing to show: the page stays.
    { what: "no content", url: `${pages.origin}/empty` },
    // A port the engine never connects to: the load fails before anything is shown. (A load that fails later
    // shows the engine's error page, which replaces the page like any other.)
    { what: "failed", url: "http://localhost:1/gone" },
    // Saved as a download.
    { what: "download", url: `${pages.origin}/file` },
  ];
  for (const attempt of attempts) {
    await app.run(`location.href = ${JSON.stringify(attempt.url)}; return null;`);
    await (attempt.settled?.() ?? new Promise((ok) => setTimeout(ok, 500)));
    const heard = await app.run(`
      const heard = new Promise((resolve) => addEventListener("appshell:event", resolve, { once: true }));
      await window.__appshellInvoke("plugin:event|emit", { event: "still", payload: ${JSON.stringify(attempt.what)} });
      await heard;
      return { stayed: window.stayed === true, last: window.heard.at(-1), href: location.href };`);
    assert.deepEqual(heard, { stayed: true, last: attempt.what, href: "appshell://localhost/?stays" }, attempt.what);
  }
});

test("after unlisten has answered, that listener hears nothing more, even of events sent before it", async () => {
  await navigate("appshell://localhost/?unlisten");
  const got = await app.run(`
    const invoke = window.__appshellInvoke;
    const gone = await invoke("plugin:event|listen", { event: "tick" });
    const kept = await invoke("plugin:event|listen", { event: "tick" });
    const heard = { gone: 0, kept: 0, goneAfter: 0 };
    let answered = false;
    addEventListener("appshell:event", (e) => {
      if (e.detail.id === gone) { heard.gone++; if (answered) heard.goneAfter++; }
      if (e.detail.id === kept) heard.kept++;
    });
    const calls = [];
    for (let n = 0; n < 300; n++) calls.push(invoke("plugin:event|emit", { event: "tick", payload: "x".repeat(4096) }));
    await invoke("plugin:event|unlisten", { event: "tick", id: gone });
    answered = true;
    await Promise.all(calls);
    const last = new Promise((resolve) => addEventListener("appshell:event", resolve, { once: true }));
    await invoke("plugin:event|emit", { event: "tick" });
    await last;
    return heard;`);
  assert.equal(got.goneAfter, 0);
  assert.equal(got.kept, 301);
  assert.ok(got.gone <= 300);
});

test("the window closes cleanly while large events are on their way to many listeners", async () => {
  await navigate("appshell://localhost/?closing");
  await app.run(`
    const invoke = window.__appshellInvoke;
    for (let i = 0; i < 64; i++) await invoke("plugin:event|listen", { event: "flood" });
    const payload = { text: "y".repeat(2e6) };
    for (let n = 0; n < 20; n++) invoke("plugin:event|emit", { event: "flood", payload }).catch(() => {});
    return null;`);
  assert.equal(await app.close(), 0);
});
