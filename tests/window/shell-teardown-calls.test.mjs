// Closing the window while calls of every kind are in flight: portal calls held by the portal until just after the
// close, files being served, images being decoded and paths being resolved. Workers that finish after the window has
// gone answer into a process that is ending; whenever their answers come, the process ends with exit code 0 and
// without a crash or a GTK or GLib complaint, round after round. The harness ends as the program does, so this is the
// shipped end: with a relay worker inside the TLS library, an end that ran the exit handlers could crash.
import { test } from "node:test";
import assert from "node:assert/strict";
import https from "node:https";
import { launchApp } from "./lib/app.mjs";
import { listenAsPortal, portalTls } from "./lib/portal.mjs";
import { blackPng } from "./lib/png.mjs";

const ROUNDS = 30;
// As many as the relay runs at once: every one of its workers waits on the portal when the window goes.
const RELAY_CALLS = 32;
// How long after the close the portal answers: from at once to well into the end of the process.
const ANSWER_DELAYS_MS = [0, 1, 2, 5, 10, 20, 40, 80, 160, 320];

// Plays the portal: holds every answer until release().
async function startPortal() {
  const portal = { held: [] };
  const server = https.createServer(portalTls(), (req, res) => {
    req.resume();
    req.on("end", () => portal.held.push(() => res.writeHead(200, { "content-type": "text/plain" }).end("late")));
  });
  server.on("clientError", (_, socket) => socket.destroy());  // the app went mid-exchange
  portal.release = () => {
    for (const answer of portal.held.splice(0)) answer();
  };
  portal.close = () => new Promise((ok) => {
    server.close(ok);
    server.closeAllConnections();
  });
  await listenAsPortal(server);
  return portal;
}

// The lines of stderr that tell of a fault: a GTK or GLib critical or warning (but the missing session bus, which
// every start under the test display reports), a crash, an uncaught exception.
const complaints = (stderr) => stderr.split("\n").filter((line) =>
  /-(CRITICAL|WARNING) \*\*|Segmentation|AddressSanitizer|terminate called/.test(line) &&
  !line.includes("Unable to acquire session bus"));

async function waitUntil(check, what, timeout = 60000) {
  for (const start = Date.now(); !(await check()); ) {
    if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${what}`);
    await new Promise((ok) => setTimeout(ok, 20));
  }
}

// Starts the calls and returns at once: the portal calls stay open; files, images and paths are asked for in two
// streams each, every call followed by the next, until the window goes.
const startCalls = (png) => `
  window.served = { files: 0, images: 0, paths: 0 };
  for (let i = 0; i < ${RELAY_CALLS}; i++) fetch("/api/held/" + i).catch(() => {});
  const bytes = ${JSON.stringify([...png])};
  const stream = async (call) => { for (;;) await call().catch(() => {}); };
  for (let i = 0; i < 2; i++) {
    stream(async () => { await (await fetch("/data.json")).text(); served.files++; });
    stream(async () => {
      const rid = await window.__appshellInvoke("plugin:image|from_bytes", { bytes });
      served.images++;
      await window.__appshellInvoke("plugin:resources|close", { rid });
    });
    stream(async () => {
      await window.__appshellInvoke("plugin:path|resolve_directory", { directory: "app_data" });
      served.paths++;
    });
  }
  return null;`;

test("closing the window with portal, file and image calls in flight ends the process cleanly, again and again",
  async (t) => {
    const portal = await startPortal();
    t.after(() => portal.close());
    const png = blackPng(512);  // 1 MiB of pixels: a few milliseconds of decoding each
    for (let round = 0; round < ROUNDS; round++) {
      const app = await launchApp({ harness: "shell-fixture-harness" });
      t.after(() => app.kill());
      await app.waitForLoad("appshell://localhost/");
      await app.run(startCalls(png));
      await waitUntil(() => portal.held.length === RELAY_CALLS, "every portal call to reach the portal");
      await waitUntil(async () => {
        const served = await app.eval("served");
        return served.files > 0 && served.images > 0 && served.paths > 0;
      }, "files, images and paths to be served");

      const delay = ANSWER_DELAYS_MS[round % ANSWER_DELAYS_MS.length];
      const exited = app.close();
      setTimeout(portal.release, delay);
      assert.equal(await exited, 0, `round ${round}, answers ${delay} ms after the close:\n${app.stderr}`);
      assert.deepEqual(complaints(app.stderr), [], `round ${round}, answers ${delay} ms after the close`);
      portal.release();  // a round whose close came before its timer
    }
  });
