// The permission set through the real bridge in the real window: what the main window's own pages may
// call, what they may open, and what a page of another origin may not do. (A window with another label
// cannot be made from here; permission_check_test.cpp covers labels.)
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchApp, buildVersion } from "./lib/app.mjs";

const refused = (name) => `command ${name} not allowed by the permission set`;
const notFound = (name) => `command ${name} not found`;
const urlRefused = (url) => `url-opener: not allowed to open ${url}`;

let app;
let folder;

before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), "pemblo-reveal-"));
  writeFileSync(path.join(folder, "item.txt"), "x");
  // No session bus: revealing falls back to opening the folder through the (recording) URL opener.
  app = await launchApp({ env: { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" } });
  await app.waitForLoad("appshell://localhost/pemblo-velmora/");
});

after(async () => {
  await app?.kill();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// One bridge call from the current page; a rejection comes back as its text.
function call(name, args = {}) {
  return app.run(`
    try { return { ok: true, value: await window.__appshellInvoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
    catch (e) { return { ok: false, error: e instanceof Error ? e.message : String(e) }; }`);
}

async function check(cases) {
  for (const c of cases) {
    const got = await call(c.name, c.args);
    const label = `${c.name} ${JSON.stringify(c.args ?? {})}`;
    if ("error" in c) assert.deepEqual(got, { ok: false, error: c.error }, label);
    else if ("value" in c) assert.deepEqual(got, { ok: true, value: c.value }, label);
    else assert.equal(got.ok, true, `${label}: ${got.error}`);
  }
}

test("the main window's own pages: granted commands answer, the rest are refused by name", async () => {
  const state = await app.window();
  const open = "plugin:url-opener|open_url";
  const allowedUrls = ["https://example.com/a?b=1#c", "http://example.com/", "mailto:someone@example.com", "tel:+49301234"];
  const refusedUrls = ["ftp://example.com/f", "file:///etc/passwd", "javascript:alert(1)", "data:text/html,x",
                       "HTTPS://EXAMPLE.COM/"];
  await check([
    ...allowedUrls.map((url) => ({ name: open, args: { url }, value: null })),
    ...refusedUrls.map((url) => ({ name: open, args: { url }, error: urlRefused(url) })),
    { name: "plugin:window|title", value: state.title },
    { name: "plugin:window|inner_size", value: { width: state.width, height: state.height } },
    { name: "plugin:window|is_maximized", value: state.maximized },
    { name: "plugin:window|get_all_windows", value: ["main"] },
    { name: "plugin:webview|get_all_webviews", value: [{ label: "main", window_label: "main" }] },
    { name: "plugin:app|name", value: "Pemblo Velmora" },
    { name: "plugin:app|version", value: buildVersion() },
    { name: "plugin:app|shell_version", value: buildVersion() },
    ...["set_title", "set_position", "set_size", "close", "maximize", "destroy"].map((command) => {
      const name = `plugin:window|${command}`;
      return { name, args: { title: "x", width: 10, height: 10 }, error: refused(name) };
    }),
    { name: "plugin:app|exit", error: refused("plugin:app|exit") },
    { name: "plugin:url-opener|reveal_item", args: { path: path.join(folder, "item.txt") }, value: null },
    { name: "plugin:url-opener|open_path", args: { path: folder }, error: refused("plugin:url-opener|open_path") },
    // Granted, but no tray group is registered.
    ...["new", "set_icon", "set_tooltip"].map((command) => ({ name: `plugin:tray|${command}`, error: notFound(`plugin:tray|${command}`) })),
    { name: "plugin:nothing|here", error: refused("plugin:nothing|here") },
  ]);
  assert.equal(state.maximized, true);
  await app.waitForOpened((url) => url === pathToFileURL(folder).href);
  assert.deepEqual(app.opened(), [...allowedUrls, pathToFileURL(folder).href]);
});

test("every granted query answers on this platform, or says why it cannot", async () => {
  const windowQueries = ["get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
    "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
    "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "is_always_on_top", "title",
    "current_monitor", "primary_monitor", "available_monitors", "cursor_position", "theme"];
  const unsupported = (name, why) => `command ${name} is not supported on this platform: ${why}`;
  await check([
    ...windowQueries.map((command) => ({ name: `plugin:window|${command}` })),
    { name: "plugin:window|monitor_from_point", args: { x: 0, y: 0 } },
    { name: "plugin:window|activity_name", error: unsupported("plugin:window|activity_name", "there are no activities on a desktop") },
    { name: "plugin:window|scene_identifier", error: unsupported("plugin:window|scene_identifier", "there are no scenes on a desktop") },
    { name: "plugin:webview|webview_position" },
    { name: "plugin:webview|webview_size" },
    { name: "plugin:webview|internal_toggle_devtools", error: "the developer tools are turned off for this web view" },
    ...["name", "version", "identifier", "shell_version", "bundle_type", "supports_multiple_windows"]
      .map((command) => ({ name: `plugin:app|${command}` })),
    { name: "plugin:path|resolve_directory", args: { directory: "app_data" } },
    { name: "plugin:path|join", args: { paths: ["/a", "b"] }, value: "/a/b" },
  ]);
  const monitors = (await call("plugin:window|available_monitors")).value;
  assert.ok(monitors.length >= 1);
  assert.deepEqual((await call("plugin:window|current_monitor")).value, monitors[0]);
  const position = (await call("plugin:window|inner_position")).value;
  assert.ok(Number.isInteger(position.x) && Number.isInteger(position.y), JSON.stringify(position));
});

test("events reach the listening page, and a new page starts without the old page's listeners", async () => {
  const first = await app.run(`
    const id = await window.__appshellInvoke("plugin:event|listen", { event: "ping" });
    const got = new Promise((resolve) => addEventListener("appshell:event", (e) => resolve(e.detail), { once: true }));
    await window.__appshellInvoke("plugin:event|emit_to", { target: "main", event: "ping", payload: { n: 1 } });
    return { id, detail: await got };`);
  assert.deepEqual(first.detail, { event: "ping", id: first.id, payload: { n: 1 } });

  await app.run(`setTimeout(() => { location.href = "/pemblo-velmora/index.html?again"; }); return null;`);
  await app.waitForLoad("?again");
  // Deliveries follow listener order, so a leftover listener would show up before the new one.
  const second = await app.run(`
    const seen = [];
    const id = await window.__appshellInvoke("plugin:event|listen", { event: "ping" });
    const done = new Promise((resolve) => addEventListener("appshell:event", (e) => {
      seen.push(e.detail.id);
      if (e.detail.id === id) resolve();
    }));
    await window.__appshellInvoke("plugin:event|emit", { event: "ping" });
    await done;
    return { id, seen };`);
  assert.deepEqual(second.seen, [second.id]);
});

test("a page of another origin may call nothing, even in the main window", async () => {
  await app.run(`location.href = "about:blank"; return null;`);
  await app.waitForLoad("about:blank");
  assert.equal(await app.eval("typeof window.__appshellInvoke"), "function");
  const before = app.opened().length;
  await check([
    { name: "bw_fetch", args: { url: "https://example.com/api/x", method: "GET" }, error: refused("bw_fetch") },
    { name: "plugin:window|title", error: refused("plugin:window|title") },
    { name: "plugin:url-opener|open_url", args: { url: "https://example.com/" }, error: refused("plugin:url-opener|open_url") },
    { name: "plugin:tray|new", error: refused("plugin:tray|new") },
  ]);
  assert.equal(app.opened().length, before);
});
