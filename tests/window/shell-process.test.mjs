// The process around the window: how a failed start ends, the profile folder, several starts, what a close leaves.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import http from "node:http";
import { mkdtempSync, mkdirSync, readdirSync, statSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp, waitFor } from "./lib/app.mjs";
import { timeLimit } from "../lib/time-limit.mjs";

const harness = path.join(process.env.PEMBLO_HARNESS_DIR ?? "", "shell-fixture-harness");
const STARTUP_TEXT = "Pemblo App konnte nicht gestartet werden";

// Every failed start ends the same way, the fail-fast end, with one report on stderr: the program's start-up text
// for a failure to build, the shell's own words for a failed setup hook (here the harness's, whose certificate file
// cannot be read, after the window has been opened). Nothing waits for anyone: a run that hangs times out.
test("a failed start reports once on stderr and ends with the fail-fast end", async (t) => {
  const home = mkdtempSync(path.join(tmpdir(), "pemblo-failed-start-"));
  t.after(() => rmSync(home, { recursive: true, force: true }));
  const xdg = { XDG_DATA_HOME: home, XDG_CONFIG_HOME: home, XDG_CACHE_HOME: home };
  const cases = [
    {
      what: "no display",
      env: { DISPLAY: "", WAYLAND_DISPLAY: "" },
      args: [],
      report: new RegExp(`^${STARTUP_TEXT}: .+`),
    },
    {
      what: "a failed setup hook",
      env: {},
      args: ["--allow-certificate", path.join(home, "missing.pem"), "localhost"],
      report: /^appshell: the setup hook failed: harness: .*missing\.pem/,
    },
  ];
  for (const { what, env, args, report } of cases) {
    const run = spawnSync(harness, args, {
      env: { ...process.env, ...xdg, ...env },
      encoding: "utf8",
      timeout: timeLimit(60000),
    });
    assert.equal(run.signal, "SIGABRT", `${what}:\n${run.stderr}`);
    const lines = run.stderr.split("\n");
    assert.equal(lines.filter((line) => report.test(line)).length, 1, `${what}:\n${run.stderr}`);
    if (what !== "no display") assert.ok(!run.stderr.includes(STARTUP_TEXT), `${what}:\n${run.stderr}`);
  }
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

// A download still running when the last window closes does not hold the process: it ends with exit code 0, and
// the web engine's own download handling takes the unfinished file away after it.
test("closing the window during a download ends the process and leaves the download folder as it was", async (t) => {
  const root = mkdtempSync(path.join(tmpdir(), "pemblo-close-download-"));
  t.after(() => rmSync(root, { recursive: true, force: true }));
  const folder = path.join(root, "Downloads");
  const config = path.join(root, "config");
  mkdirSync(folder);
  mkdirSync(config);
  writeFileSync(path.join(config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${folder}"\n`);

  // Sends the start of an attachment and never the rest.
  const held = [];
  const server = http.createServer((req, res) => {
    res.writeHead(200, {
      "content-type": "application/octet-stream",
      "content-disposition": 'attachment; filename="Bild.png"',
      "content-length": 1 << 20,
    });
    res.write("x".repeat(4096));
    held.push(res);
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  t.after(() => {
    for (const res of held) res.destroy();
    server.close();
  });

  const app = await launchApp({ harness: "shell-fixture-harness", xdgConfigHome: config });
  t.after(() => app.kill());
  await app.waitForLoad("appshell://localhost/");
  await app.run(`const a = document.createElement("a");
    a.href = "http://localhost:${server.address().port}/file";
    document.body.append(a);
    a.click();
    return true;`);
  await waitFor(() => readdirSync(folder).length > 0, "the download to start in the folder");
  assert.equal(await app.close(), 0, app.stderr);
  // The engine's network process clears the folder as it follows the program out.
  await waitFor(() => readdirSync(folder).length === 0, "the unfinished download to be taken away");
});
