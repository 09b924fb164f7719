// The shell in a real window, on a fixture front end (tests/window/fixtures/shell).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/app.mjs";

let app;
before(async () => {
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
after(() => app?.kill());

test("the main window opens maximized with the product title and its minimum size", async () => {
  const state = await app.window();
  assert.equal(state.title, "Pemblo Velmora");
  assert.ok(state.netWmState.includes("_NET_WM_STATE_MAXIMIZED_VERT"), `state: ${state.netWmState}`);
  assert.ok(state.netWmState.includes("_NET_WM_STATE_MAXIMIZED_HORZ"), `state: ${state.netWmState}`);
  assert.deepEqual([state.defaultWidth, state.defaultHeight], [1440, 900]);
  assert.deepEqual(state.minSize, [960, 600]);
});

test("the desktop script and the bridge run before the page's own scripts", async () => {
  assert.deepEqual(await app.eval("window.seenByPage"), { desktopFlag: true, bridge: true });
});

test("pages and files come from the embedded table, folders and unknown paths resolved", async () => {
  const served = await app.run(`
    const get = async (p) => { const r = await fetch(p); return [r.status, r.headers.get("content-type"), await r.text()]; };
    return { data: await get("/data.json?x=1#y"), folder: await get("/folder/"), missing: await get("/no/such/page") };`);
  assert.equal(served.data[0], 200);
  assert.match(served.data[1], /^application\/json/);
  assert.deepEqual(JSON.parse(served.data[2]), { served: "from the table", umlaut: "ä" });
  assert.match(served.folder[2], /<title>Folder page<\/title>/);
  assert.equal(served.missing[0], 200);
  assert.match(served.missing[2], /<title>Shell fixture<\/title>/);
});

test("an external https navigation is cancelled and handed to the opener with its full text", async () => {
  await app.eval(`(location.href = "HTTPS://Example.COM/Pfad?q=1#Teil", true)`);
  const opened = await app.waitForOpened((url) => url.includes("example.com"));
  assert.equal(opened, "https://example.com/Pfad?q=1#Teil");
  assert.equal(await app.eval("location.href"), "appshell://localhost/");
});

test("page scripts cannot read the invoke key through JSON hooks", async () => {
  const seen = await app.run(`
    const seen = [];
    Object.prototype.toJSON = function () { if ("key" in this) seen.push(this.key); return this; };
    try { await window.__appshellInvoke("no_such_command", {}); } catch (e) {}
    delete Object.prototype.toJSON;
    return seen;`);
  assert.deepEqual(seen, []);
});

test("a new-window request for an external address is cancelled and handed to the opener too", async () => {
  await app.eval(`(() => {
    const form = Object.assign(document.createElement("form"), { action: "https://example.net/form", target: "_blank" });
    form.innerHTML = '<input name="q" value="1">';
    document.body.append(form);
    form.submit();
    return true;
  })()`);
  assert.equal(await app.waitForOpened((url) => url.includes("example.net")), "https://example.net/form?q=1");
  assert.equal(await app.eval("location.href"), "appshell://localhost/");
});

test("a command nobody takes and a message without the key are rejected with the shell's texts", async () => {
  const result = await app.run(`
    const out = {};
    try { await window.__appshellInvoke("no_such_command", {}); } catch (e) { out.unknown = e; }
    try { await window.webkit.messageHandlers.appshell.postMessage(JSON.stringify({ cmd: "bw_fetch", args: {} })); }
    catch (e) { out.keyless = String(e.message ?? e); }
    try { await window.webkit.messageHandlers.appshell.postMessage(42); } catch (e) { out.notText = String(e.message ?? e); }
    return out;`);
  assert.equal(result.unknown, "command no_such_command not found");
  assert.match(result.keyless, /invoke key/);
  assert.match(result.notText, /not a string/);
});

test("a link opening in a new tab goes through the URL-opening command; its scope refuses other schemes", async () => {
  await app.eval(`(document.getElementById("blank").click(), true)`);
  assert.equal(await app.waitForOpened((url) => url.includes("example.org")), "https://example.org/neu");
  const refused = await app.run(`
    const out = [];
    for (const url of ["ftp://example.com/x", "file:///etc/passwd", "javascript:alert(1)", "HTTPS://example.com/"]) {
      try { await window.__appshellInvoke("plugin:url-opener|open_url", { url }); out.push("opened " + url); }
      catch (e) { out.push(String(e)); }
    }
    return out;`);
  for (const text of refused) assert.match(text, /^url-opener: not allowed to open /);
  assert.ok(!app.opened().some((url) => /^(ftp|file|javascript|HTTPS):/.test(url)));
});

test("a screenshot of the web view is a PNG file", async (t) => {
  const dir = mkdtempSync(path.join(tmpdir(), "pemblo-shot-"));
  t.after(() => rmSync(dir, { recursive: true, force: true }));
  const file = await app.screenshot(path.join(dir, "shot.png"));
  assert.deepEqual([...readFileSync(file).subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
});

test("closing the window ends the process with exit code 0", async () => {
  assert.equal(await app.close(), 0);
});
