// The test build's portal for window tests: https://localhost:47443/ with the test CA (see src/app/relay.cmake).
//
//   const server = https.createServer(portalTls(), handler);
//   await listenAsPortal(server);   // waits while another test holds the port
import { readFileSync } from "node:fs";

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
