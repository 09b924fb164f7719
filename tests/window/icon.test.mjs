// The window's icon is compiled into the program: the window has it whether or not the program is installed.
import { test } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp, waitFor } from "./lib/app.mjs";

const IDENTIFIER = "de.halvorine.pemblovelmora";

test("uninstalled, the icon the window names resolves among the compiled-in icons and reaches the window", async (t) => {
  // No system data folders (and a fresh XDG_DATA_HOME from launchApp): no installed icon can be found.
  const noData = mkdtempSync(path.join(tmpdir(), "pemblo-no-data-"));
  t.after(() => rmSync(noData, { recursive: true, force: true }));
  const app = await launchApp({ harness: "shell-fixture-harness", env: { XDG_DATA_DIRS: noData } });
  t.after(() => app.kill());
  await app.waitForLoad("appshell://localhost/");

  // The window's X icon is set as the window is mapped; wait for it rather than for a fixed time.
  const icon = await waitFor(async () => {
    const now = await app.icon();
    return now.sizes.length > 0 && now;
  }, "the window's X icon");
  const { sizes, ...resolved } = icon;
  assert.deepEqual(resolved, {
    name: IDENTIFIER,
    found: true,
    uri: `resource:///de/halvorine/pemblovelmora/icons/48x48/apps/${IDENTIFIER}.png`,
  });
  for (const size of [16, 32, 48]) assert.ok(sizes.some(([w, h]) => w === size && h === size), JSON.stringify(sizes));
  assert.equal(await app.close(), 0);
});
