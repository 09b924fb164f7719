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

test("every asset the studio page references is served from the table, none by the start-page fallback", async (t) => {
  const app = await launchApp();
  t.after(() => app.kill());
  await app.waitForLoad("appshell://localhost/pemblo-velmora/index.html");
  const answers = await app.run(`
    await new Promise((ok) => (document.readyState === "complete" ? ok() : addEventListener("load", ok)));
    const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href)).json();
    const urls = new Set([
      ...[...document.querySelectorAll("link[href]")].map((e) => e.href),
      ...[...document.querySelectorAll("img[src], script[src]")].map((e) => e.src),
      ...manifest.icons.map((i) => new URL(i.src, document.querySelector('link[rel="manifest"]').href).href),
      new URL("../assets/pemblo-prices.json", location.href).href,
      new URL(ICON, location.href).href,
    ]);
    const out = [];
    for (const url of urls) {
      const r = await fetch(url);
      out.push([url, r.status, r.headers.get("content-type")]);
    }
    const images = [...document.images].map((i) => [i.src, i.complete && i.naturalWidth > 0]);
    return { out, images };
  `);
  assert.ok(answers.out.length >= 7, JSON.stringify(answers.out));
  for (const [url, status, type] of answers.out) {
    assert.equal(status, 200, url);
    // The fallback answers with the start page; a real asset never comes back as HTML.
    assert.ok(!type.startsWith("text/html"), `${url} came back as ${type}`);
  }
  for (const [src, loaded] of answers.images) assert.ok(loaded, `${src} did not load`);
  assert.equal(await app.close(), 0);
});
