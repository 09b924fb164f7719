// The process around the window: start-up failure, the profile folder, several starts.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, statSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/app.mjs";
import { timeLimit } from "../lib/time-limit.mjs";

const harness = path.join(process.env.PEMBLO_HARNESS_DIR ?? "", "shell-fixture-harness");

test("without a display the start fails with the start-up text and the fail-fast exit", () => {
  const env = { ...process.env, DISPLAY: "", WAYLAND_DISPLAY: "" };
  const run = spawnSync(harness, [], { env, encoding: "utf8", timeout: timeLimit(30000) });
  assert.equal(run.signal, "SIGABRT");
  assert.match(run.stderr, /^Pemblo App konnte nicht gestartet werden: .+/m);
});

test("the profile is owner-only, persists local storage, and a second start runs beside the first", async (t) => {
  const data = mkdtempSync(path.join(tmpdir(), "pemblo-profile-"));
  t.after(() => rmSync(data, { recursive: true, force: true }));
  const first = await launchApp({ harness: "shell-fixture-harness", xdgDataHome: data });
  t.after(() => first.kill());
  await first.waitForLoad("appshell://localhost/");
  assert.equal(statSync(path.join(data, "de.halvorine.pemblovelmora")).mode & 0o777, 0o700);
  await first.eval(`(localStorage.setItem("probe", "kept"), true)`);

  const second = await launchApp({ harness: "shell-fixture-harness", xdgDataHome: data });
  t.after(() => second.kill());
  await second.waitForLoad("appshell://localhost/");
  assert.notEqual(second.pid, first.pid);
  assert.equal(await second.close(), 0);
  assert.equal(await first.close(), 0);

  const third = await launchApp({ harness: "shell-fixture-harness", xdgDataHome: data });
  t.after(() => third.kill());
  await third.waitForLoad("appshell://localhost/");
  assert.equal(await third.eval(`localStorage.getItem("probe")`), "kept");
  assert.equal(await third.close(), 0);
});
