// Drives the real program in a real window (under the X display of the test run) for node --test.
//
//   import { launchApp } from "./lib/app.mjs";
//   const app = await launchApp();                 // fresh XDG_DATA_HOME / XDG_CONFIG_HOME / XDG_CACHE_HOME
//   await app.waitForLoad("appshell://localhost/"); // a finished page load whose URI contains the text
//   await app.waitForLoad("/x", { after: n });     // ... among the loads from index n on (n = app.loads().length)
//   await app.eval("document.title");              // an expression; a promise is awaited; result as JSON
//                                                  // (both take a time limit in ms as their second argument)
//                                                  // (a script whose page navigates away never answers: it times out)
//   await app.run("const r = await fetch('/x'); return r.status;");  // an async function body
//   app.opened();                                  // URLs the url-opener group was asked to open (recorded, never opened;
//                                                  // "https://throw.invalid/" makes the recording opener throw instead)
//   await app.waitForOpened(url => url.includes("example.com"));
//   await app.window();    // { title, maximized, width, height, defaultWidth, defaultHeight, minWidth, minHeight, uri,
//                          //   xid, netWmState: [..."_NET_WM_STATE_MAXIMIZED_VERT"], minSize: [w, h] | null,
//                          //   wmClass: [instance, class] | null }
//   await app.icon();      // { name, found, uri, sizes }: the window's icon name, whether the display's icon theme
//                          //   has it, the file: or resource: URI the theme takes it from at 48 px, and the sizes
//                          //   [[w, h], ...] of the icons the X server holds for the window (_NET_WM_ICON)
//   await app.ping();      // answered by the main thread alone: how long it takes shows a stalled window
//   await app.screenshot("/tmp/shot.png");         // PNG of the visible web view
//   await app.notice();                            // { text, shown }: the window's notice strip over the web view
//   const code = await app.close();                // closes the main window, resolves with the exit code
//   app.stderr;                                    // what the process wrote to stderr so far
//
//   buildVersion()                                 // project(VERSION) of the build under test
//
// launchApp options:
//   harness            name of a harness executable in $PEMBLO_HARNESS_DIR (default "pemblo-velmora-harness": the
//                      shipped front end with its providers on a loopback fake, see e2e.cmake;
//                      "shell-fixture-harness" embeds tests/window/fixtures/shell; add_window_harness() makes more)
//   xdgDataHome, xdgConfigHome   reuse folders (e.g. a second start on the same profile); default: fresh temp dirs
//   allowCertificates  [{ pem, host }]: the harness's web view accepts that server certificate for that host
//                      (for loopback HTTPS fakes; the product never does this)
//   env                extra environment variables
//   timeout            ms to wait for the window to be ready (default 60000)
// Always close() or kill() the app (e.g. in an after() hook); kill() is safe to call twice.
//
//   await waitFor(() => existsSync(file), "the file");  // polls a check (sync or async) until it gives a true value
//
// Every time limit here only catches a hang: what a caller passes (or the default 60000 ms) is multiplied by the
// suite's factor (tests/lib/time-limit.mjs) before it is applied.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { timeLimit } from "../../lib/time-limit.mjs";

const DEFAULT_TIMEOUT = 60000;

function harnessPath(name) {
  const dir = process.env.PEMBLO_HARNESS_DIR;
  if (!dir) throw new Error("PEMBLO_HARNESS_DIR is not set (run the window tests through ctest)");
  return path.join(dir, name);
}

export function buildVersion() {
  const version = process.env.PEMBLO_VERSION;
  if (!version) throw new Error("PEMBLO_VERSION is not set (run the window tests through ctest)");
  return version;
}

function withTimeout(promise, ms, what) {
  const limit = timeLimit(ms);
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${limit} ms waiting for ${what}`)), limit);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// X properties of the window, read with xprop: the maximize request, the minimum size and the class live there
// even without a window manager.
function xProperties(xid) {
  const none = { netWmState: [], minSize: null, wmClass: null };
  if (!xid) return none;
  let text = "";
  try {
    text = execFileSync("xprop", ["-id", String(xid), "_NET_WM_STATE", "WM_NORMAL_HINTS", "WM_CLASS"], {
      encoding: "utf8",
    });
  } catch {
    return none;
  }
  const state = /_NET_WM_STATE\(ATOM\) = (.*)/.exec(text);
  const min = /program specified minimum size: (\d+) by (\d+)/.exec(text);
  const wmClass = /WM_CLASS\(STRING\) = "(.*)", "(.*)"/.exec(text);
  return {
    netWmState: state ? state[1].split(",").map((s) => s.trim()) : [],
    minSize: min ? [Number(min[1]), Number(min[2])] : null,
    wmClass: wmClass ? [wmClass[1], wmClass[2]] : null,
  };
}

// The sizes of the icons the X server holds for the window (_NET_WM_ICON), read with xprop.
function xIconSizes(xid) {
  if (!xid) return [];
  let text = "";
  try {
    text = execFileSync("xprop", ["-id", String(xid), "_NET_WM_ICON"], { encoding: "utf8", maxBuffer: 64 << 20 });
  } catch {
    return [];
  }
  return [...text.matchAll(/Icon \((\d+) x (\d+)\):/g)].map((m) => [Number(m[1]), Number(m[2])]);
}

class App {
  #child;
  #pending = new Map();
  #nextId = 1;
  #loads = [];
  #opened = [];
  #waiters = [];
  #ready = false;
  #tempDirs;
  #exit;
  stderr = "";

  constructor(child, tempDirs) {
    this.#child = child;
    this.#tempDirs = tempDirs;
    this.#exit = new Promise((resolve) => {
      child.on("exit", (code, signal) => {
        for (const { reject } of this.#pending.values()) reject(new Error(`app exited (${code ?? signal})`));
        this.#pending.clear();
        resolve(code ?? signal);
        this.#cleanup();
      });
    });
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", (chunk) => (this.stderr += chunk));
    // A write after the process has gone fails; #request reports that itself.
    child.stdio[3].on("error", () => {});
    createInterface({ input: child.stdio[3] }).on("line", (line) => this.#receive(JSON.parse(line)));
  }

  get pid() {
    return this.#child.pid;
  }

  // Resolves with the exit code (or the signal name) once the process has ended.
  get exited() {
    return this.#exit;
  }

  #receive(message) {
    if (message.event === "ready") this.#ready = true;
    if (message.event === "load") this.#loads.push(message.uri);
    if (message.event === "opened") this.#opened.push(message.url);
    if (message.event) {
      this.#waiters = this.#waiters.filter((w) => !w.check());
      return;
    }
    const pending = this.#pending.get(message.id);
    if (!pending) return;
    this.#pending.delete(message.id);
    if (message.ok) pending.resolve(message.value);
    else pending.reject(new Error(message.error));
  }

  // A script still running when its page goes away never answers, hence the time limit.
  #request(op, fields = {}, timeout = DEFAULT_TIMEOUT) {
    const id = this.#nextId++;
    if (this.#child.exitCode !== null || this.#child.signalCode !== null)
      return Promise.reject(new Error(`app has exited; cannot ${op}`));
    const answer = new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject });
      this.#child.stdio[3].write(JSON.stringify({ id, op, ...fields }) + "\n");
    });
    return withTimeout(answer, timeout, `the answer to ${op}`).finally(() => this.#pending.delete(id));
  }

  #waitFor(check, what, timeout) {
    return withTimeout(
      new Promise((resolve) => {
        const waiter = { check: () => { const v = check(); if (v !== undefined) resolve(v); return v !== undefined; } };
        if (!waiter.check()) this.#waiters.push(waiter);
      }),
      timeout,
      what,
    );
  }

  waitUntilReady(timeout) {
    return this.#waitFor(() => (this.#ready ? true : undefined), "the app window", timeout);
  }

  // A finished load whose URI contains `uriPart`; resolves with that URI. Loads count from the start,
  // or from index `after` (pass app.loads().length before an action to wait for a load it causes).
  waitForLoad(uriPart = "", { timeout = DEFAULT_TIMEOUT, after = 0 } = {}) {
    return this.#waitFor(
      () => this.#loads.slice(after).find((u) => u.includes(uriPart)),
      `a load of ${uriPart}`,
      timeout,
    );
  }

  loads() {
    return [...this.#loads];
  }

  opened() {
    return [...this.#opened];
  }

  // The first recorded URL (so far or later) for which predicate(url) is true.
  waitForOpened(predicate = () => true, { timeout = DEFAULT_TIMEOUT } = {}) {
    return this.#waitFor(() => this.#opened.find(predicate), "a URL to be opened", timeout);
  }

  eval(expression, timeout = DEFAULT_TIMEOUT) {
    return this.#request("eval", { body: `return (${expression});` }, timeout);
  }

  run(functionBody, timeout = DEFAULT_TIMEOUT) {
    return this.#request("eval", { body: functionBody }, timeout);
  }

  async window() {
    const state = await this.#request("window");
    return { ...state, ...xProperties(state.xid) };
  }

  async icon() {
    const state = await this.#request("icon");
    const { xid } = await this.#request("window");
    return { ...state, sizes: xIconSizes(xid) };
  }

  ping() {
    return this.#request("ping");
  }

  screenshot(file) {
    return this.#request("screenshot", { path: path.resolve(file) });
  }

  notice() {
    return this.#request("notice");
  }

  async close({ timeout = DEFAULT_TIMEOUT } = {}) {
    await this.#request("close").catch(() => {});
    return withTimeout(this.#exit, timeout, "the app to exit");
  }

  kill() {
    if (this.#child.exitCode === null && this.#child.signalCode === null) this.#child.kill("SIGKILL");
    return this.#exit;
  }

  #cleanup() {
    // The web engine's helper processes may still be writing their caches for a moment; a leftover
    // temp folder is harmless, so a failure is ignored.
    for (const dir of this.#tempDirs) rm(dir, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }).catch(() => {});
    this.#tempDirs = [];
  }
}

// Polls `check` (sync or async) until it gives a true value, which it resolves with.
export async function waitFor(check, what, timeout = DEFAULT_TIMEOUT) {
  const end = Date.now() + timeLimit(timeout);
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 100));
  }
}

export async function launchApp({
  harness = "pemblo-velmora-harness",
  xdgDataHome,
  xdgConfigHome,
  allowCertificates = [],
  env = {},
  timeout = DEFAULT_TIMEOUT,
} = {}) {
  const tempDirs = [];
  const fresh = (name) => {
    const dir = mkdtempSync(path.join(tmpdir(), `pemblo-${name}-`));
    tempDirs.push(dir);
    return dir;
  };
  const args = allowCertificates.flatMap(({ pem, host }) => ["--allow-certificate", pem, host]);
  const child = spawn(harnessPath(harness), args, {
    stdio: ["ignore", "ignore", "pipe", "pipe"],
    env: {
      ...process.env,
      XDG_DATA_HOME: xdgDataHome ?? fresh("data"),
      XDG_CONFIG_HOME: xdgConfigHome ?? fresh("config"),
      XDG_CACHE_HOME: fresh("cache"),
      PEMBLO_HARNESS_FD: "3",
      ...env,
    },
  });
  const app = new App(child, tempDirs);
  try {
    await Promise.race([
      app.waitUntilReady(timeout),
      app.exited.then((code) => {
        throw new Error(`app exited (${code}) before it was ready:\n${app.stderr}`);
      }),
    ]);
  } catch (error) {
    await app.kill();
    throw error;
  }
  return app;
}
