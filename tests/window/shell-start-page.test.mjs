// The shipped front end: the start page forwards to the studio, from the root and from missing nested paths.
import { test } from "node:test";
import assert from "node:assert/strict";
import { launchApp } from "./lib/app.mjs";

test("the start page forwards to the studio page, also from a missing nested path", async (t) => {
  const app = await launchApp();
  t.after(() => app.kill());
  await app.waitForLoad("appshell://localhost/pemblo-velmora/index.html");
  assert.equal(await app.eval("location.pathname"), "/pemblo-velmora/index.html");

  // The fallback serves the start page at /a/b/; its absolute target lands on the studio, not on /a/b/pemblo-velmora/.
  const before = app.loads().length;
  await app.eval(`(setTimeout(() => (location.href = "/a/b/?from=nested"), 0), true)`);
  await app.waitForLoad("from=nested", { after: before });
  await app.waitForLoad("/pemblo-velmora/index.html", { after: before });
  assert.equal(await app.eval("location.pathname"), "/pemblo-velmora/index.html");
  assert.ok(!app.loads().some((uri) => uri.includes("/a/b/pemblo-velmora")), app.loads().join("\n"));
  assert.equal(await app.close(), 0);
});
