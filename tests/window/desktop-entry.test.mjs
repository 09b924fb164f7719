// The desktop matches the running window to the installed desktop entry (for the dock's and the window switcher's
// icon and name): the entry is named after the program's identifier and names it as StartupWMClass, and the
// window's class is that identifier.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/app.mjs";

const IDENTIFIER = "de.halvorine.pemblovelmora";

// The build under test installed into a fresh folder, as `cmake --install` places it for a user.
function installBuild(t) {
  const { PEMBLO_CMAKE: cmake, PEMBLO_BUILD_DIR: build } = process.env;
  if (!cmake || !build) throw new Error("PEMBLO_CMAKE or PEMBLO_BUILD_DIR is not set (run the window tests through ctest)");
  const prefix = mkdtempSync(path.join(tmpdir(), "pemblo-install-"));
  t.after(() => rmSync(prefix, { recursive: true, force: true }));
  execFileSync(cmake, ["--install", build, "--prefix", prefix], { stdio: "pipe" });
  return prefix;
}

// The keys of the entry's [Desktop Entry] group.
function entryKeys(text) {
  const group = text.split(/^\[/m).find((part) => part.startsWith("Desktop Entry]"));
  return Object.fromEntries(
    group
      .split("\n")
      .slice(1)
      .filter((line) => line.includes("=") && !line.startsWith("#"))
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
}

test("the installed entry is valid, named after the identifier, and names the installed program and icon", async (t) => {
  const prefix = installBuild(t);
  const applications = path.join(prefix, "share", "applications");
  assert.deepEqual(readdirSync(applications), [`${IDENTIFIER}.desktop`]);
  const file = path.join(applications, `${IDENTIFIER}.desktop`);

  const validated = spawnSync("desktop-file-validate", [file], { encoding: "utf8" });
  const said = validated.stdout + validated.stderr;
  assert.equal(validated.status, 0, said);
  assert.doesNotMatch(said, /error|warning/, said);

  const keys = entryKeys(readFileSync(file, "utf8"));
  assert.equal(keys.Name, "Pemblo Velmora");
  assert.equal(keys.StartupWMClass, IDENTIFIER);
  assert.equal(keys.Icon, IDENTIFIER);
  assert.ok(existsSync(path.join(prefix, "bin", keys.Exec)), `Exec=${keys.Exec} is not installed`);
  assert.ok(existsSync(path.join(prefix, "share/icons/hicolor/48x48/apps", `${keys.Icon}.png`)), "the entry's icon");
});

test("the window's class is the identifier the entry names", async (t) => {
  const app = await launchApp({ harness: "shell-fixture-harness" });
  t.after(() => app.kill());
  const state = await app.window();
  assert.deepEqual(state.wmClass, [IDENTIFIER, IDENTIFIER]);
  assert.equal(await app.close(), 0);
});
