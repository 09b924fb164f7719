// Revealing an item in the real window, on a session bus of the test's own with no file manager on it. The bus is
// reached without holding up the window, and the page's call is answered whether the bus, or a file manager on it,
// answers or not, or the bus goes away; refusals keep their texts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchApp } from "./lib/app.mjs";
import { silentBus, startBus } from "./lib/bus.mjs";

const reveal = "plugin:url-opener|reveal_item";

let dir, item, bus, app;

before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), "pemblo-reveal-"));
  item = path.join(dir, "item.txt");
  writeFileSync(item, "x");
  bus = await startBus(dir);  // nothing owns the file manager's name
  app = await launchApp({ harness: "shell-fixture-harness", env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  await app.waitForLoad("appshell://localhost/");
});

after(async () => {
  await app?.kill();
  bus?.stop();
  rmSync(dir, { recursive: true, force: true });
});

// A call from the page, answered or refused, as a value.
const settled = (name, args) => `window.__appshellInvoke(${JSON.stringify(name)}, ${JSON.stringify(args)})
  .then((value) => ({ ok: true, value }), (e) => ({ ok: false, error: e instanceof Error ? e.message : String(e) }))`;
const call = (name, args = {}) => app.run(`return await ${settled(name, args)};`);

test("with no file manager on the bus the folder opens instead; refusals keep their texts", async () => {
  const missing = path.join(dir, "missing.txt");
  const cases = [
    { args: { path: item }, value: null },
    { args: { path: dir }, value: null },  // a folder shows in its parent
    { args: { path: "item.txt" }, error: `command ${reveal}: argument 'path': must be an absolute path` },
    { args: { path: missing }, error: `there is no file or folder ${missing}` },
  ];
  const before = app.opened().length;
  for (const { args, value, error } of cases) {
    const expected = error ? { ok: false, error } : { ok: true, value };
    assert.deepEqual(await call(reveal, args), expected, JSON.stringify(args));
  }
  assert.deepEqual(app.opened().slice(before), [pathToFileURL(dir).href, pathToFileURL(path.dirname(dir)).href]);
});

test("a bus that hangs holds up the reveal alone, which opens the folder once the bus gives up", async () => {
  const hanging = silentBus(dir);
  const lone = await launchApp({ harness: "shell-fixture-harness", env: { DBUS_SESSION_BUS_ADDRESS: hanging.address } });
  try {
    await lone.waitForLoad("appshell://localhost/");
    await hanging.hang();
    await lone.run(`window.revealed = ${settled(reveal, { path: item })}; return null;`);
    await hanging.reached();
    await lone.ping();
    assert.deepEqual(await lone.run(`return await ${settled("plugin:app|name", {})};`),
      { ok: true, value: "Pemblo Velmora" });
    assert.deepEqual(lone.opened(), []);
    await hanging.release();
    assert.deepEqual(await lone.run("return await window.revealed;"), { ok: true, value: null });
    assert.deepEqual(lone.opened(), [pathToFileURL(dir).href]);
  } finally {
    await lone.kill();
    await hanging.release();
  }
});

test("the bus going away while the file manager has the request fails that call alone; the app lives on", async () => {
  const fileManager = "org.freedesktop.FileManager1";
  const ownDir = mkdtempSync(path.join(tmpdir(), "pemblo-reveal-lost-"));
  const stalled = await startBus(ownDir, { stalled: [fileManager] });
  const lone = await launchApp({ harness: "shell-fixture-harness", env: { DBUS_SESSION_BUS_ADDRESS: stalled.address } });
  try {
    await lone.waitForLoad("appshell://localhost/");
    await lone.run(`window.revealed = ${settled(reveal, { path: item })}; return null;`);
    await stalled.waitForStarted(fileManager);
    stalled.stop();
    assert.deepEqual(await lone.run("return await window.revealed;"),
      { ok: false, error: `cannot reveal ${item}: The connection is closed` });
    await lone.ping();
    assert.deepEqual(await lone.run(`return await ${settled("plugin:app|name", {})};`),
      { ok: true, value: "Pemblo Velmora" });
    assert.deepEqual(lone.opened(), []);
    assert.equal(await lone.close(), 0);
  } finally {
    await lone.kill();
    stalled.stop();
    rmSync(ownDir, { recursive: true, force: true });
  }
});
