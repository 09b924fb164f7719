// One large page event in the real window: a 16 MB payload emitted by the app's own page to 1 and to 64 listeners of
// that page, beside the floor, the same emit that no one listens to (the payload's trip into the shell and the
// answer back, with no delivery). Each run starts a fresh app for each case, in an order that rotates from run to
// run, so drift on the machine hits every case alike and each case's memory peak is its own. Per case:
//   time     the page's emit call until its last listener has the event (the floor: until the call is answered)
//   stall    the longest the window's main loop went without answering the harness's ping meanwhile
//   peak     how far the app process's peak resident memory rose over what it held before the emit
// Medians over the runs, and each case's time against the floor's.
//
//   cmake --build build/test --target shell-fixture-harness
//   PEMBLO_HARNESS_DIR=build/test/harness xvfb-run -a node bench/events.mjs
import { readFileSync } from "node:fs";
import { launchApp } from "../tests/window/lib/app.mjs";

const MB = 16;
const RUNS = 5;
const CASES = [
  { name: "floor: no listener", listeners: 0 },
  { name: "1 listener", listeners: 1 },
  { name: "64 listeners", listeners: 64 },
];

// Resident and peak resident memory of the app process, in MiB.
function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const mib = (field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status)[1]) / 1024;
  return { rss: mib("VmRSS"), peak: mib("VmHWM") };
}

async function measure(listeners) {
  const app = await launchApp({ harness: "shell-fixture-harness" });
  try {
    await app.waitForLoad("appshell://localhost/");
    await app.run(`
      window.benchPayload = { text: "0123456789abcdef".repeat(${MB} * 1000 * 1000 / 16), n: 1 };
      for (let i = 0; i < ${listeners}; i++) await window.__appshellInvoke("plugin:event|listen", { event: "big" });
      return null;`);
    const before = memory(app.pid);
    let stall = 0;
    let busy = true;
    const pinger = (async () => {
      while (busy) {
        const sent = performance.now();
        await app.ping();
        stall = Math.max(stall, performance.now() - sent);
        await new Promise((ok) => setTimeout(ok, 5));
      }
    })();
    const time = await app.run(`
      let heard = 0;
      const all = new Promise((resolve) => addEventListener("appshell:event", () => {
        if (++heard === ${listeners}) resolve();
      }));
      const start = performance.now();
      await window.__appshellInvoke("plugin:event|emit", { event: "big", payload: window.benchPayload });
      if (${listeners} > 0) await all;
      return performance.now() - start;`, 600000);
    busy = false;
    await pinger;
    return { time, stall, peak: memory(app.pid).peak - before.rss };
  } finally {
    await app.kill();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = CASES.map(() => []);
for (let run = 0; run < RUNS; run++)
  for (let k = 0; k < CASES.length; k++) {
    const index = (run + k) % CASES.length;
    results[index].push(await measure(CASES[index].listeners));
  }

const floor = median(results[0].map((r) => r.time));
console.log(`${MB} MB payload, ${RUNS} runs, medians`);
CASES.forEach((c, i) => {
  const time = median(results[i].map((r) => r.time));
  console.log(`${c.name.padEnd(20)} time ${time.toFixed(0).padStart(6)} ms (${(time / floor).toFixed(2)} x floor)` +
    `  stall ${median(results[i].map((r) => r.stall)).toFixed(0).padStart(5)} ms` +
    `  peak +${median(results[i].map((r) => r.peak)).toFixed(0).padStart(4)} MiB`);
});
const one = median(results[1].map((r) => r.time));
const many = median(results[2].map((r) => r.time));
console.log(`64 listeners against 1: ${(many / one).toFixed(2)} x`);
