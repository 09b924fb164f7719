// Closing the window while its page keeps the navigation policy busy: whatever is in flight when the window goes,
// the process ends cleanly with exit code 0.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { launchApp } from "./lib/app.mjs";
import { timeLimit } from "../lib/time-limit.mjs";

// A page that never stops navigating: every few milliseconds it adds frames, half of them to an external address
// that the policy hands to the opener, and soon sends the window on to the next such page. Served under the name
// "localhost", so the window keeps it.
const stormPage = (port) => `<!DOCTYPE html><body><script>
  let n = 0;
  setInterval(() => {
    for (let i = 0; i < 4; i++, n++) {
      const frame = document.createElement("iframe");
      frame.src = (n % 2 ? "http://127.0.0.1:${port}/external/" : "/frame/") + n;
      document.body.append(frame);
    }
  }, 1);
  setTimeout(() => { location.href = "/storm/" + Date.now(); }, 15);
</script></body>`;

let port;
let served = 0;
const watchers = new Set();
const server = createServer((request, response) => {
  served++;
  for (const watch of watchers) watch();
  const storm = request.url.startsWith("/storm/");
  response.writeHead(200, { "content-type": "text/html" }).end(storm ? stormPage(port) : "<p>frame</p>");
});

before(async () => {
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = server.address().port;
});
after(() => server.close());

// Resolves once the server has answered `count` more requests; a page that stopped navigating fails the test.
function requestsServed(count, timeout = timeLimit(60000)) {
  const target = served + count;
  let watch, timer;
  return new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`the page stopped navigating before ${count} requests`)), timeout);
    watch = () => served >= target && resolve();
    watchers.add(watch);
    watch();
  }).finally(() => {
    clearTimeout(timer);
    watchers.delete(watch);
  });
}

test("closing the window in the middle of navigations ends the process with exit code 0, again and again", async (t) => {
  const opened = [];
  // From "at once" to well into the storm: the window goes at a different point of the navigations each time.
  for (const requests of [0, 1, 2, 5, 10, 20, 40, 80]) {
    const app = await launchApp({ harness: "shell-fixture-harness" });
    t.after(() => app.kill());
    await app.waitForLoad("appshell://localhost/");
    const storming = requestsServed(requests);
    await app.eval(`(location.href = "http://localhost:${port}/storm/0", true)`);
    // A script that never answers keeps the web view busy beyond its window's end.
    app.run("await new Promise(() => {});").catch(() => {});
    await storming;
    assert.equal(await app.close(), 0, `closed after ${requests} requests:\n${app.stderr}`);
    assert.doesNotMatch(app.stderr, /CRITICAL|Segmentation|AddressSanitizer/);
    opened.push(...app.opened());
  }
  // The storm did reach the policy: external frames went to the opener.
  assert.ok(opened.some((url) => url.includes("/external/")), "no external frame reached the navigation policy");
});
