// The whole road of a portal fetch in the real window: the page's fetch("/api/…") of 64 MiB through the
// desktop script's bridge, bw_fetch and back to the page's bytes, beside the page's own fetch of the same bytes
// straight from the same loopback portal (the floor). Medians and the ratio.
//
//   cmake --build build/test --target shell-fixture-harness
//   PEMBLO_HARNESS_DIR=build/test/harness xvfb-run -a node bench/relay-road.mjs
//
// Holds the test build's portal port (47443) while it runs.
import { readFileSync } from "node:fs";
import https from "node:https";
import { launchApp } from "../tests/window/lib/app.mjs";

const PORTAL_PORT = 47443;
const SIZE = 64 * 1024 * 1024;
const RUNS = 5;
const tlsFile = (name) => new URL(`../tests/fixtures/tls/${name}`, import.meta.url);
const body = Buffer.alloc(SIZE, 0);
for (let i = 0; i < SIZE; i++) body[i] = (i * 131 + (i >> 9)) & 0xff;

const server = https.createServer(
  { key: readFileSync(tlsFile("localhost.key")), cert: readFileSync(tlsFile("localhost.pem")), noDelay: true },
  (req, res) => {
    // The floor is a cross-origin fetch from the page, so the portal allows it.
    res.writeHead(200, { "content-type": "application/octet-stream", "access-control-allow-origin": "*" });
    res.end(body);
  });
await new Promise((ok, fail) => server.once("error", fail).listen(PORTAL_PORT, "127.0.0.1", ok));

const app = await launchApp({
  harness: "shell-fixture-harness",
  allowCertificates: [{ pem: tlsFile("localhost.pem").pathname, host: "localhost" }],
});
try {
  await app.waitForLoad("appshell://localhost/");
  const timeFetch = (url) => app.run(`
    const start = performance.now();
    const bytes = await (await fetch(${JSON.stringify(url)})).arrayBuffer();
    if (bytes.byteLength !== ${SIZE}) throw new Error("got " + bytes.byteLength + " bytes");
    return performance.now() - start;`);
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const road = [], floor = [];
  for (let i = 0; i < RUNS; i++) {
    road.push(await timeFetch("/api/bench"));
    floor.push(await timeFetch(`https://localhost:${PORTAL_PORT}/api/bench`));
  }
  const r = median(road), f = median(floor);
  console.log(`64 MiB page fetch: through bw_fetch ${r.toFixed(0)} ms, page's own fetch ${f.toFixed(0)} ms, ` +
              `ratio ${(r / f).toFixed(2)}x`);
} finally {
  await app.kill();
  server.close();
}
