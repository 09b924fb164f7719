// The command bridge under attack and under load, in the real window: calls judged by the document that made
// them, messages over the cap refused, big messages read without stopping the window, and handlers that throw.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { launchApp } from "./lib/app.mjs";
import { PORTAL_PORT, startPortal } from "./lib/portal.mjs";

const TOO_LARGE = "bridge: the message is larger than 128 MiB";
const refused = (name) => `command ${name} not allowed by the permission set`;

// A page of another origin that keeps calling while it sends the window to the app's own origin. The big call
// is read and parsed on the slow road, so it is routed well after the window shows the app's page.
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
function callAll(body, timeout) {
  return app.run(`
    const settle = (p) =>
      p.then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: String(e?.message ?? e) }));
    const invoke = (name, args) => settle(window.__appshellInvoke(name, args));
    const post = (text) => settle(window.webkit.messageHandlers.appshell.postMessage(text));
    ${body}`, timeout);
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

// Big enough for the slow road many times over: the shell reads a message one slice of 1 Mi characters per loop
// turn and parses one above 256 KiB on a worker. The small call sent right behind it needs a single turn, so it is
// answered first unless the big one holds the window up.
const BIG_MB = 16;

test(`a ${BIG_MB} MB argument is read and parsed without stopping the window; later small calls overtake it`, async () => {
  // How long the window and the page went silent is logged for a look, never judged: the order of the answers is.
  let worstPing = 0;
  let pings = 0;
  let busy = true;
  const pinger = (async () => {
    while (busy) {
      const sent = performance.now();
      await app.ping();
      worstPing = Math.max(worstPing, performance.now() - sent);
      pings++;
      await new Promise((ok) => setTimeout(ok, 5));
    }
  })();
  const got = await app.run(`
    const big = "x".repeat(${BIG_MB} * 1000 * 1000);
    let last = performance.now(), worstTick = 0, ticks = 0;
    const timer = setInterval(() => {
      const now = performance.now();
      worstTick = Math.max(worstTick, now - last);
      last = now;
      ticks++;
    }, 10);
    const order = [];
    const call = (name, args) => window.__appshellInvoke(name, args).catch(String).finally(() => order.push(name));
    const started = performance.now();
    const texts = await Promise.all([call("no_such_big", { big }), call("no_such_small", {})]);
    clearInterval(timer);
    return { texts, order, ticks, worstTick, ms: performance.now() - started };`);
  busy = false;
  await pinger;
  console.log(`${BIG_MB} MB argument: answered in ${got.ms.toFixed(0)} ms; the window's longest silence ` +
    `${worstPing.toFixed(0)} ms (${pings} pings); the page's longest timer gap ${got.worstTick.toFixed(0)} ms ` +
    `(${got.ticks} ticks)`);
  assert.deepEqual(got.texts, ["command no_such_big not found", "command no_such_small not found"]);
  assert.deepEqual(got.order, ["no_such_small", "no_such_big"]);
});

test("a message over 128 MiB is refused with the cap text, however it comes", async () => {
  const cases = [
    // Over the cap in characters: refused in the page, before it crosses over.
    { what: "130 MiB argument", body: `return invoke("no_such_command", { big: "x".repeat(130 * 2 ** 20) });` },
    // 50 million characters but 150 MB as UTF-8: refused while it is read.
    { what: "150 MB of UTF-8 in 50 M characters",
      body: `return invoke("no_such_command", { big: "€".repeat(50e6) });` },
    // Straight to the channel, past the bridge function: refused by its length alone.
    { what: "130 MiB posted directly", body: `return post("x".repeat(130 * 2 ** 20));` },
  ];
  // Each moves well over 128 MiB through the page, and most of them through the window as well.
  for (const c of cases) assert.deepEqual(await callAll(c.body, 120000), { ok: false, error: TOO_LARGE }, c.what);
  assert.deepEqual(await callAll(`return invoke("plugin:app|name", {});`), { ok: true, value: "Pemblo Velmora" });
});

test("a message with a broken character is refused, not cut short", async () => {
  assert.deepEqual(await callAll(`return post('{"cmd":"bw_fetch","key":"' + "\\uD800" + '"}');`),
    { ok: false, error: "bridge: the message is not valid text" });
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
