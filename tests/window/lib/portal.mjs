// The test build's portal, played on loopback: https://localhost:<PORTAL_PORT>/ with the test CA. Each build tree
// has a port of its own (src/app/relay/CMakeLists.txt), written beside its harnesses.
//
//   const portal = await startPortal((req, res) => { res.writeHead(204); res.end(); });
//   portal.requests;       // [{ method, url, headers, body }] in the order they arrived
//   await portal.close();
// or, for a server of its own:
//   const server = https.createServer(portalTls(), handler);
//   await listenAsPortal(server);   // waits while another test holds the port
import { readFileSync } from "node:fs";
import https from "node:https";
import path from "node:path";
import { timeLimit } from "../../lib/time-limit.mjs";

function builtPortalPort() {
  const dir = process.env.PEMBLO_HARNESS_DIR;
  if (!dir) throw new Error("PEMBLO_HARNESS_DIR is not set (run the window tests through ctest)");
  return Number(readFileSync(path.join(dir, "test-portal-port"), "utf8").trim());
}

export const PORTAL_PORT = builtPortalPort();

const tls = (name) => readFileSync(new URL(`../../fixtures/tls/${name}`, import.meta.url));

export function portalTls() {
  return { key: tls("localhost.key"), cert: tls("localhost.pem") };
}

// The port is fixed by the test build; another test of the same run may hold it for a while.
export async function listenAsPortal(server, { timeout = 120000 } = {}) {
  for (let waited = 0; ; waited += 200) {
    try {
      await new Promise((ok, fail) => server.once("error", fail).listen(PORTAL_PORT, "127.0.0.1", ok));
      return;
    } catch (error) {
      if (error.code !== "EADDRINUSE" || waited > timeLimit(timeout)) throw error;
      await new Promise((ok) => setTimeout(ok, 200));
    }
  }
}

// Records each request, then lets `respond(request, response)` answer it.
export async function startPortal(respond) {
  const requests = [];
  const server = https.createServer(portalTls(), (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body: Buffer.concat(chunks).toString() });
      respond(req, res);
    });
  });
  await listenAsPortal(server);
  return { requests, close: () => new Promise((ok) => server.close(ok)) };
}
