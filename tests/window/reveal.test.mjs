// Revealing an item in the real window, on a session bus of the test's own with no file manager on it. The bus is
// reached without holding up the window, and the page's call is answered whether the bus, or a file manager on it,
// answers or not; refusals keep their texts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { pathToFileURL } from "node:url";
import { launchApp, waitFor } from "./lib/app.mjs";

const reveal = "plugin:url-opener|reveal_item";

let dir, item, bus, gatePath, app;

// A message bus with no services to start: nothing owns the file manager's name.
async function startBus() {
  const config = path.join(dir, "bus.conf");
  writeFileSync(config, `<busconfig>
  <type>session</type>
  <listen>unix:dir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>`);
  const daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"],
    { stdio: ["ignore", "pipe", "ignore"] });
  const address = await new Promise((resolve, reject) => {
    createInterface({ input: daemon.stdout }).once("line", resolve);
    daemon.once("error", reject);
    daemon.once("exit", (code) => reject(new Error(`dbus-daemon ended (${code})`)));
  });
  return { address, stop: () => daemon.kill() };
}

before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), "pemblo-reveal-"));
  item = path.join(dir, "item.txt");
  writeFileSync(item, "x");
  bus = await startBus();
  // The bus address lists a gate first: while nothing listens there the app reaches the bus itself; while the gate
  // listens and keeps silent, a new connection waits as it would on a bus that hangs.
  gatePath = path.join(dir, "gate");
  app = await launchApp({ harness: "shell-fixture-harness",
                          env: { DBUS_SESSION_BUS_ADDRESS: `unix:path=${gatePath};${bus.address}` } });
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
  const held = [];
  const gate = net.createServer((socket) => held.push(socket));
  await new Promise((resolve) => gate.listen(gatePath, resolve));
  try {
    const before = app.opened().length;
    await app.run(`window.revealed = ${settled(reveal, { path: item })}; return null;`);
    await waitFor(() => held.length > 0, "the reveal to reach for the bus");
    await app.ping();
    assert.deepEqual(await call("plugin:app|name"), { ok: true, value: "Pemblo Velmora" });
    assert.equal(app.opened().length, before);
    for (const socket of held) socket.destroy();
    assert.deepEqual(await app.run("return await window.revealed;"), { ok: true, value: null });
    assert.deepEqual(app.opened().slice(before), [pathToFileURL(dir).href]);
  } finally {
    for (const socket of held) socket.destroy();
    await new Promise((resolve) => gate.close(resolve));
  }
});
