// The command bridge under attack, in the real window: calls judged by the document that made them, and
// handlers that throw.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { launchApp } from "./lib/app.mjs";
import { PORTAL_PORT, startPortal } from "./lib/portal.mjs";

const refused = (name) => `command ${name} not allowed by the permission set`;

// A page of another origin that keeps calling while it sends the window to the app's own origin. The big call
// takes longest to read and parse, so it is routed after the window shows the app's page.
const ATTACK_PAGE = `<!DOCTYPE html><meta charset="utf-8"><title>Attack</title><script>
  const run = new URLSearchParams(location.search).get("run");
  const report = (entry) => navigator.sendBeacon("/result", JSON.stringify(entry));
  const CALLS = [
    ["plugin:url-opener|open_url", { url: "https://attacker.example/opened" }],
    ["bw_fetch", { url: "https://localhost:${PORTAL_PORT}/api/attack", method: "GET", body: null, headers: {} }],
    ["plugin:menu|create_default", {}],
    ["plugin:window|title", {}],
  ];
  function call(cmd, args) {
    window.__appshellInvoke(cmd, args).then(
      () => report({ cmd, ok: true }), (error) => report({ cmd, ok: false, error: String(error) }));
  }
  call("plugin:url-opener|open_url", { url: "https://attacker.example/big?" + "a".repeat(4 << 20) });
  location.href = "appshell://localhost/?x&run=" + run;
  (function loop() { for (const [cmd, args] of CALLS) call(cmd, args); setTimeout(loop, 0); })();
</script>`;

// Serves the attack page on loopback and records what its calls reported.
async function startAttacker() {
  const results = [];
  const server = http.createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      if (req.method === "POST" && req.url === "/result") results.push(JSON.parse(Buffer.concat(chunks).toString()));
      const page = req.url.startsWith("/attack");
      res.writeHead(page ? 200 : 204, page ? { "content-type": "text/html; charset=utf-8" } : {});
      res.end(page ? ATTACK_PAGE : undefined);
    });
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { results, port: server.address().port, close: () => new Promise((ok) => server.close(ok)) };
}

let app;
let portal;
let attacker;
before(async () => {
  portal = await startPortal((req, res) => {
    res.writeHead(204);
    res.end();
  });
  attacker = await startAttacker();
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
after(async () => {
  await app?.kill();
  await portal?.close();
  await attacker?.close();
});

// Starts a navigation from the current page; a script whose page goes away would never answer.
function navigate(url) {
  return app.run(`setTimeout(() => { location.href = ${JSON.stringify(url)}; }); return null;`);
}

// Runs calls in the current page at once; each gives { ok, value } or { ok: false, error }.
function callAll(body) {
  return app.run(`
    const settle = (p) =>
      p.then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e?.message ?? e) }));
    const invoke = (name, args) => settle(window.__appshellInvoke(name, args));
    ${body}`);
}

test("a page of another origin that sends the window to the app's origin is still judged as itself", async () => {
  const RUNS = 30;
  for (let run = 0; run < RUNS; run++) {
    const from = app.loads().length;
    await navigate(`http://localhost:${attacker.port}/attack?run=${run}`);
    await app.waitForLoad(`appshell://localhost/?x&run=${run}`, { after: from });
  }
  // Barriers: small calls of the app's own page take the roads the attack's small calls took, so whatever those
  // set off has arrived by the time the barriers have.
  const barrier = "https://example.com/barrier";
  assert.deepEqual(await callAll(`return invoke("plugin:url-opener|open_url", { url: "${barrier}" });`),
    { ok: true, value: null });
  assert.deepEqual(await callAll(`return settle(fetch("/api/barrier").then((r) => r.status));`),
    { ok: true, value: 204 });

  assert.deepEqual(app.opened().map((url) => url.slice(0, 40)), [barrier]);
  assert.deepEqual(portal.requests.map((r) => r.url), ["/api/barrier"]);
  assert.ok(attacker.results.length > 0, "the attack page's calls never settled while it was shown");
  for (const result of attacker.results)
    assert.deepEqual(result, { cmd: result.cmd, ok: false, error: refused(result.cmd) });
  assert.equal(await app.eval("location.href"), `appshell://localhost/?x&run=${RUNS - 1}`);
});

test("a handler that throws rejects its own call once, and the app goes on", async () => {
  const opener = "plugin:url-opener|open_url";
  const got = await callAll(`return Promise.all([
    invoke("${opener}", { url: "https://throw.invalid/" }),
    invoke("${opener}", { url: "https://example.org/after-throw" }),
  ]);`);
  assert.deepEqual(got, [
    { ok: false, error: `command ${opener} failed: harness: the opener threw` },
    { ok: true, value: null },
  ]);
  assert.equal(await app.waitForOpened((url) => url.includes("after-throw")), "https://example.org/after-throw");
  assert.ok(!app.opened().includes("https://throw.invalid/"));
  assert.equal(await app.close(), 0);
});
