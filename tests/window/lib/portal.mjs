// The test build's portal, played on loopback: https://localhost:47443/ with the test CA (see src/app/relay/CMakeLists.txt).
//
//   const portal = await startPortal((req, res) => { res.writeHead(204); res.end(); });
//   portal.requests;       // [{ method, url, headers, body }] in the order they arrived
//   await portal.close();
// or, for a server of its own:
//   const server = https.createServer(portalTls(), handler);
//   await listenAsPortal(server);   // waits while another test holds the port
import { readFileSync } from "node:fs";
import https from "node:https";

export const PORTAL_PORT = 47443;

const tls = (name) => readFileSync(new URL(`../../fixtures/tls/${name}`, import.meta.url));

export function portalTls() {
  return { key: tls("localhost.key"), cert: tls("localhost.pem") };
}

// The port is fixed by the test build; another test may hold it for a while.
export async function listenAsPortal(server, { timeout = 120000 } = {}) {
  for (let waited = 0; ; waited += 200) {
    try {
      await new Promise((ok, fail) => server.once("error", fail).listen(PORTAL_PORT, "127.0.0.1", ok));
      return;
    } catch (error) {
      if (error.code !== "EADDRINUSE" || waited > timeout) throw error;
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
