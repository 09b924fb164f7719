// Opening addresses with the system's default handler from the real window: the harness launches what it records
// ($PEMBLO_HARNESS_SYSTEM_OPENER) through handlers the test registers ($XDG_DATA_HOME/applications and mimeapps.list).
// A launch may wait on the session bus; the window never waits with it, the page's call is answered once the launch
// has finished, and neither a closing window nor a lost bus ends the app.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp, waitFor } from "./lib/app.mjs";
import { silentBus, startBus } from "./lib/bus.mjs";

const openUrl = "plugin:url-opener|open_url";
const reveal = "plugin:url-opener|reveal_item";
// Started over the session bus when it is the default: its id is a bus name.
const activated = "org.pemblo.TestBrowser";

const dirs = [];
after(() => {
  for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
});

// Fresh XDG folders whose default handler for web addresses and folders writes each address it gets to `log`.
function registerHandler({ overBus = false } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), "pemblo-opener-"));
  dirs.push(dir);
  const log = path.join(dir, "launched.log");
  const script = path.join(dir, "handler.sh");
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(script, 0o755);
  const id = overBus ? `${activated}.desktop` : "pemblo-test-browser.desktop";
  const types = ["x-scheme-handler/http", "x-scheme-handler/https", "inode/directory"];
  mkdirSync(path.join(dir, "data", "applications"), { recursive: true });
  writeFileSync(path.join(dir, "data", "applications", id), `[Desktop Entry]
Type=Application
Name=Test Browser
Exec=${script} %u
${overBus ? "DBusActivatable=true\n" : ""}MimeType=${types.join(";")};
`);
  mkdirSync(path.join(dir, "config"));
  writeFileSync(path.join(dir, "config", "mimeapps.list"),
    `[Default Applications]\n${types.map((type) => `${type}=${id}`).join("\n")}\n`);
  const launched = () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []);
  return { dir, launched, xdg: { xdgDataHome: path.join(dir, "data"), xdgConfigHome: path.join(dir, "config") } };
}

function launchWith(handler, busAddress) {
  return launchApp({ harness: "shell-fixture-harness", ...handler.xdg,
                     env: { PEMBLO_HARNESS_SYSTEM_OPENER: "1", DBUS_SESSION_BUS_ADDRESS: busAddress } });
}

// A page call kept on the page as window.calls[key]: pending until it settles, then its answer or refusal.
const start = (key, name, args) => `window.calls = window.calls || {};
  window.calls[${JSON.stringify(key)}] = "pending";
  window.__appshellInvoke(${JSON.stringify(name)}, ${JSON.stringify(args)}).then(
    (value) => { window.calls[${JSON.stringify(key)}] = { ok: true, value }; },
    (e) => { window.calls[${JSON.stringify(key)}] = { ok: false, error: e instanceof Error ? e.message : String(e) }; });
  return null;`;
const state = (app, key) => app.eval(`window.calls[${JSON.stringify(key)}]`);
const settled = async (app, key) => waitFor(async () => {
  const value = await state(app, key);
  return value !== "pending" && value;
}, `the call ${key} to be answered`);

test("with no bus, open_url, a reveal's folder and the navigation policy start the handler; a refusal says why", async () => {
  const handler = registerHandler();
  const app = await launchWith(handler, `unix:path=${path.join(handler.dir, "no-bus")}`);
  try {
    await app.waitForLoad("appshell://localhost/");
    await app.run(start("url", openUrl, { url: "https://example.com/a" }));
    await app.run(start("path", reveal, { path: handler.dir }));  // no bus, no file manager: its folder opens
    await app.run(start("mail", openUrl, { url: "mailto:someone@example.com" }));  // no handler for mailto
    assert.deepEqual(await settled(app, "url"), { ok: true, value: null });
    assert.deepEqual(await settled(app, "path"), { ok: true, value: null });
    const mail = await settled(app, "mail");
    assert.equal(mail.ok, false);
    assert.match(mail.error, /^cannot open mailto:someone@example\.com: \S/);
    await app.run(`location.href = "https://example.com/navigated"; return null;`);
    // GIO hands a local folder to the handler as its path.
    const expected = ["https://example.com/a", path.dirname(handler.dir), "https://example.com/navigated"];
    await waitFor(() => expected.every((url) => handler.launched().includes(url)), "the handler to get every address");
    assert.equal(await app.eval("location.origin"), "appshell://localhost");
    assert.equal(await app.close(), 0);
  } finally {
    await app.kill();
  }
});

// The app on a bus that hangs, with a call to open "https://example.com/held" waiting on it; `use` gets both.
async function withLaunchHeld(use) {
  const handler = registerHandler({ overBus: true });
  const bus = silentBus(handler.dir);
  const app = await launchWith(handler, bus.address);
  try {
    await app.waitForLoad("appshell://localhost/");
    await bus.hang();
    await app.run(start("held", openUrl, { url: "https://example.com/held" }));
    await bus.reached();
    await use({ app, bus, handler });
  } finally {
    await app.kill();
    await bus.release();
  }
}

test("while a launch waits on a bus that hangs the window goes on; the call is answered once it has finished", () =>
  withLaunchHeld(async ({ app, bus, handler }) => {
    // The navigation policy's open waits on the same bus, and the window with neither.
    await app.run(`location.href = "https://example.com/navigated"; return null;`);
    for (let round = 0; round < 5; round++) {
      await app.ping();
      assert.deepEqual(await app.run(`return await window.__appshellInvoke("plugin:app|name", {});`), "Pemblo Velmora");
    }
    assert.equal(await app.eval("location.origin"), "appshell://localhost");
    assert.equal(await state(app, "held"), "pending");
    assert.deepEqual(handler.launched(), []);
    await bus.release();
    assert.deepEqual(await settled(app, "held"), { ok: true, value: null });
    await waitFor(() => handler.launched().includes("https://example.com/held"), "the handler to start");
    await waitFor(() => handler.launched().includes("https://example.com/navigated"), "the policy's launch");
  }));

test("a launch still waiting when the window closes ends with the app, cleanly", () =>
  withLaunchHeld(async ({ app }) => {
    assert.equal(await app.close(), 0);
    assert.doesNotMatch(app.stderr, /CRITICAL/);
  }));

test("the bus going away while a handler is started over it fails that call alone; the app lives on", async () => {
  const handler = registerHandler({ overBus: true });
  const bus = await startBus(handler.dir, { stalled: [activated] });
  const app = await launchWith(handler, bus.address);
  try {
    await app.waitForLoad("appshell://localhost/");
    await app.run(start("lost", openUrl, { url: "https://example.com/lost" }));
    await bus.waitForStarted(activated);
    bus.stop();
    const lost = await settled(app, "lost");
    assert.equal(lost.ok, false);
    assert.match(lost.error, /^cannot open https:\/\/example\.com\/lost: \S/);
    await app.ping();
    assert.equal(await app.close(), 0);
  } finally {
    await app.kill();
    bus.stop();
  }
});
