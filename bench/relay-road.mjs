// The whole road of a portal fetch in the real window: the page's fetch("/api/…") of 64 MiB through the
// desktop script's bridge, bw_fetch and back to the page's bytes, beside the page's own fetch of the same bytes
// straight from the same loopback portal (the floor). The portal streams its answer without a Content-Length, as a
// function that writes as it goes would, so neither side can size its buffer beforehand. Each run pairs one fetch
// of each kind, and which one goes first alternates, so a machine that gets busier or quieter meanwhile moves both:
// per-run ratios, then medians. Each relayed run also shows where its time goes:
//   exchange   the page's call until the portal has sent its last byte (the relay's HTTPS exchange)
//   hand-over  from there until the desktop script decodes the reply: the rest of the base64 and the reply text,
//              the hop to the main thread, the reply string into the page and the bridge's JSON.parse
//   decode     the base64 body into bytes
//   response   building the Response and reading its bytes back as the page does
// The portal's and the page's clocks are both the wall clock (timeOrigin + now), so the first two are close, not
// exact.
//
//   cmake --build build/test --target shell-fixture-harness
//   PEMBLO_HARNESS_DIR=build/test/harness xvfb-run -a node bench/relay-road.mjs
//
// Holds the test build's portal port while it runs.
import { readFileSync } from "node:fs";
import https from "node:https";
import { launchApp } from "../tests/window/lib/app.mjs";
import { PORTAL_PORT } from "../tests/window/lib/portal.mjs";

const SIZE = 64 * 1024 * 1024;
const RUNS = 11;
const tlsFile = (name) => new URL(`../tests/fixtures/tls/${name}`, import.meta.url);
const body = Buffer.alloc(SIZE, 0);
for (let i = 0; i < SIZE; i++) body[i] = (i * 131 + (i >> 9)) & 0xff;

const wallClock = () => performance.timeOrigin + performance.now();
const sentAt = new Map();  // request target to the wall-clock time its answer was sent whole
const server = https.createServer(
  { key: readFileSync(tlsFile("localhost.key")), cert: readFileSync(tlsFile("localhost.pem")), noDelay: true },
  (req, res) => {
    // The floor is a cross-origin fetch from the page, so the portal allows it.
    res.writeHead(200, { "content-type": "application/octet-stream", "access-control-allow-origin": "*" });
    res.on("finish", () => sentAt.set(req.url, wallClock()));
    res.end(body);
  });
await new Promise((ok, fail) => server.once("error", fail).listen(PORTAL_PORT, "127.0.0.1", ok));

const app = await launchApp({
  harness: "shell-fixture-harness",
  allowCertificates: [{ pem: tlsFile("localhost.pem").pathname, host: "localhost" }],
});
try {
  await app.waitForLoad("appshell://localhost/");
  // Probes around what the desktop script calls by name when it turns a reply into a Response; they only take
  // the time.
  await app.run(`
    const clock = () => performance.timeOrigin + performance.now();
    const probe = window.__roadProbe = {};
    const fromBase64 = Uint8Array.fromBase64;
    Uint8Array.fromBase64 = function (...args) {
      probe.decodeStart = clock();
      const bytes = fromBase64.apply(this, args);
      probe.decodeEnd = clock();
      return bytes;
    };`);
  const timeFetch = (url) => app.run(`
    const clock = () => performance.timeOrigin + performance.now();
    const probe = window.__roadProbe;
    probe.decodeStart = probe.decodeEnd = null;
    const start = clock();
    const bytes = await (await fetch(${JSON.stringify(url)})).arrayBuffer();
    const end = clock();
    if (bytes.byteLength !== ${SIZE}) throw new Error("got " + bytes.byteLength + " bytes");
    return { start, end, decodeStart: probe.decodeStart, decodeEnd: probe.decodeEnd };`, 120000);
  const relayed = async (run) => {
    const target = `/api/bench?relayed=${run}`;
    const t = await timeFetch(target);
    if (t.decodeStart === null) throw new Error("the relayed fetch did not decode through Uint8Array.fromBase64");
    const sent = sentAt.get(target);
    return {
      total: t.end - t.start,
      exchange: sent - t.start,
      handOver: t.decodeStart - sent,
      decode: t.decodeEnd - t.decodeStart,
      response: t.end - t.decodeEnd,
    };
  };
  const own = async (run) => {
    const t = await timeFetch(`https://localhost:${PORTAL_PORT}/api/bench?own=${run}`);
    return t.end - t.start;
  };

  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const ms = (x) => `${x.toFixed(0)} ms`.padStart(8);
  await relayed("warm-up");
  await own("warm-up");
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    let road, floor;
    if (i % 2 === 0) {
      road = await relayed(i);
      floor = await own(i);
    } else {
      floor = await own(i);
      road = await relayed(i);
    }
    runs.push({ ...road, floor, ratio: road.total / floor });
    console.log(`run ${String(i + 1).padStart(2)}: relayed ${ms(road.total)}, page's own ${ms(floor)}, ` +
                `ratio ${(road.total / floor).toFixed(2)}x`);
  }
  const of = (key) => median(runs.map((r) => r[key]));
  console.log(`64 MiB page fetch, medians of ${RUNS} runs: through bw_fetch ${of("total").toFixed(0)} ms, ` +
              `page's own fetch ${of("floor").toFixed(0)} ms, ratio ${of("ratio").toFixed(2)}x`);
  console.log(`relayed road, medians: exchange ${ms(of("exchange"))}, hand-over ${ms(of("handOver"))}, ` +
              `decode ${ms(of("decode"))}, response ${ms(of("response"))}`);
} finally {
  await app.kill();
  server.close();
}
