// The built-in command groups in the real window, called the way a careless or hostile page calls them.
// Every call is answered, and the app lives on.
import { test, beforeEach, afterEach } from "node:test";
import assert from "node:assert/strict";
import { launchApp } from "./lib/app.mjs";

// A fresh app for each test: what one test does to the process neither helps nor harms the next.
let app;
beforeEach(async () => {
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
afterEach(() => app?.kill());

// One bridge call from the current page; a rejection comes back as its text.
function call(name, args = {}) {
  return app.run(`
    try { return { ok: true, value: await window.__appshellInvoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
    catch (e) { return { ok: false, error: e instanceof Error ? e.message : String(e) }; }`);
}

async function assertAlive() {
  assert.deepEqual(await call("plugin:app|name"), { ok: true, value: "Pemblo Velmora" });
}

test("arguments of the wrong type are refused with the key's name, and the app lives on", async () => {
  const menu = (await call("plugin:menu|new", { items: [{ id: "a", text: "A" }] })).value.rid;
  // Each case: the command, its arguments, then the argument the refusal names and the detail, or null and the
  // whole refusal; a case with neither is answered with null.
  const cases = [
    ["menu|popup", { rid: menu, at: { x: "1" } }, "at", "member 'x': expected a number, got string"],
    ["menu|popup", { rid: menu, at: { x: 1, y: true } }, "at", "member 'y': expected a number, got boolean"],
    ["menu|popup", { rid: menu, at: { x: 1e300 } }, "at", "member 'x': out of range"],
    ["menu|popup", { rid: menu, at: [1, 2] }, "at", "expected object or null, got array"],
    ["menu|popup", { rid: menu, at: null, label: 7 }, "label", "expected a string or null, got number"],
    ["menu|popup", { rid: menu, at: { x: null, y: 2.5 } }],
    ["menu|set_as_window_menu", { rid: menu, label: 5 }, "label", "expected a string or null, got number"],
    ["menu|set_as_window_menu", { rid: menu, label: "elsewhere" }, null, "no window with label 'elsewhere'"],
    ["menu|set_as_window_menu", { rid: menu, label: null }],
    ["menu|insert", { rid: menu, items: [], position: "0" }, "position", "expected an integer, got string"],
    ["menu|new", { items: [{ text: 5 }] }, null, "menu item 'text' must be a text"],
    ["menu|set_checked", { rid: menu, checked: "yes" }, "checked", "expected a boolean, got string"],
    ["event|emit", { event: { name: "x" } }, "event", "expected a string, got object"],
    ["image|new", { rgba: "AAAA", width: 1, height: 1 }, "rgba", "expected array, got string"],
    ["image|from_bytes", { bytes: [1, 2, 300] }, "bytes", "expected numbers from 0 to 255"],
    ["path|join", { paths: [1] }, "paths", "expected texts"],
    ["window|monitor_from_point", { x: "0", y: 0 }, "x", "expected an integer, got string"],
  ];
  for (const [command, args, key, detail] of cases) {
    const expected = detail === undefined ? { ok: true, value: null }
      : { ok: false, error: key ? `command plugin:${command}: argument '${key}': ${detail}` : detail };
    assert.deepEqual(await call(`plugin:${command}`, args), expected, `${command} ${JSON.stringify(args)}`);
    await assertAlive();
  }
});
