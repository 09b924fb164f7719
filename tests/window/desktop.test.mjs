// The desktop-adaptation script in the real window: injected into every page before its own scripts, its link
// routing reaching the URL-opening command, and its fetch bridge relaying through bw_fetch to a loopback portal.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import https from "node:https";
import { launchApp } from "./lib/app.mjs";
import { listenAsPortal, portalTls } from "./lib/portal.mjs";

const portalBytes = Buffer.from(Array.from({ length: 256 }, (_, i) => i));

// Plays the portal: records each request; "/api/x" answers 201 with bytes, anything else 204.
async function startPortal() {
  const requests = [];
  const server = https.createServer(portalTls(), (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString() });
      if (req.url.startsWith("/api/x")) {
        res.writeHead(201, { "content-type": "application/octet-stream", "x-portal": "ja" });
        res.end(portalBytes);
      } else {
        res.writeHead(204, { "x-portal": "leer" });
        res.end();
      }
    });
  });
  await listenAsPortal(server);
  return { requests, close: () => new Promise((ok) => server.close(ok)) };
}

let app;
let portal;
before(async () => {
  portal = await startPortal();
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
after(async () => {
  await app?.kill();
  await portal?.close();
});

test("the script runs in every page before the page's own scripts", async () => {
  assert.equal((await app.eval("window.seenByPage")).desktopFlag, true);
  await app.eval(`(location.href = "/folder/", true)`);
  await app.waitForLoad("appshell://localhost/folder");
  assert.deepEqual(await app.eval(`[window.__pembloWin, document.title, window.fetch.toString().includes("bw_fetch")]`),
    [1, "Folder page", true]);
  await app.eval(`(location.href = "/?again", true)`);
  await app.waitForLoad("appshell://localhost/?again");
  assert.equal((await app.eval("window.seenByPage")).desktopFlag, true);
});

test("external links and window.open targets go to the URL-opening command", async () => {
  const page = await app.eval("location.href");
  const got = await app.run(`
    let prevented;
    document.addEventListener("click", (e) => { prevented = e.defaultPrevented; }, { once: true });
    document.getElementById("plain").click();
    return { prevented, opened: window.open("https://example.net/w?x#y") };`);
  assert.deepEqual(got, { prevented: true, opened: null });
  await app.waitForOpened((url) => url === "https://example.com/Pfad?q=1#Teil");
  await app.waitForOpened((url) => url === "https://example.net/w?x#y");
  assert.equal(await app.eval("location.href"), page);
});

test("a portal fetch round-trips through bw_fetch with the portal's status, headers and bytes", async () => {
  portal.requests.length = 0;
  const got = await app.run(`
    const r = await fetch("/api/x?y=1#z", { method: "post", body: "hallo", headers: { "X-Test": "eins" } });
    const empty = await fetch("/.netlify/functions/leer");
    return {
      status: r.status, portal: r.headers.get("x-portal"), type: r.headers.get("content-type"),
      bytes: Array.from(new Uint8Array(await r.arrayBuffer())),
      empty: [empty.status, empty.headers.get("x-portal"), empty.body],
    };`);
  assert.deepEqual(got, {
    status: 201,
    portal: "ja",
    type: "application/octet-stream",
    bytes: Array.from(portalBytes),
    empty: [204, "leer", null],
  });
  assert.deepEqual(portal.requests.map((r) => [r.method, r.url, r.body, r.headers["x-test"]]), [
    ["POST", "/api/x?y=1", "hallo", "eins"],
    ["GET", "/.netlify/functions/leer", "", undefined],
  ]);
});
