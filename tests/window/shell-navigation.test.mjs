// The navigation policy in a real window, against addresses the web view keeps as written: an external address with
// a malformed percent escape never loads in the window, whichever way a page sends the window there.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { launchApp } from "./lib/app.mjs";

// One loopback server: under the name "localhost" its pages stay in the window, under 127.0.0.1 it is an external
// site, so any request that reaches it under that address is a page that got through.
const pages = new Map();
const externalHits = [];
const hitWatchers = new Set();
const server = createServer((request, response) => {
  if (!request.headers.host.startsWith("localhost:")) {
    externalHits.push(request.url);
    for (const watch of hitWatchers) watch(request.url);
    response.writeHead(200, { "content-type": "text/html" }).end("<title>loaded in the window</title>");
    return;
  }
  const answer = pages.get(request.url);
  if (!answer) return response.writeHead(404).end();
  if (answer.redirect) return response.writeHead(302, { location: answer.redirect }).end();
  response.writeHead(200, { "content-type": "text/html; charset=utf-8" }).end(answer.html);
});

let app, port;
before(async () => {
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  port = server.address().port;
  app = await launchApp({ harness: "shell-fixture-harness" });
  await app.waitForLoad("appshell://localhost/");
});
after(async () => {
  await app?.kill();
  server.close();
});

// How a page sends the window to `target`: the page (or redirect) served at `start`, plus any helper pages.
const routes = {
  location: (target, start) => ({ [start]: { html: `<script>location.href = ${JSON.stringify(target)};</script>` } }),
  meta: (target, start) => ({ [start]: { html: `<meta http-equiv="refresh" content="0; url=${target}">` } }),
  formTop: (target, start) => ({
    [start]: { html: `<iframe src="${start}-frame"></iframe>` },
    [`${start}-frame`]: {
      html: `<form method="post" target="_top" action="${target}"></form><script>document.forms[0].submit();</script>`,
    },
  }),
  redirect: (target, start) => ({ [start]: { redirect: target } }),
  iframe: (target, start) => ({ [start]: { html: `<iframe src="${target}"></iframe>` } }),
};

// Runs `action`, failing as soon as the server is asked for anything by its external name.
async function failOnExternalHit(action) {
  let watch;
  const hit = new Promise((_, reject) => {
    watch = (url) => reject(new Error(`${url} was loaded in the window`));
    hitWatchers.add(watch);
  });
  try {
    return await Promise.race([action(), hit]);
  } finally {
    hitWatchers.delete(watch);
  }
}

// Stray "%" signs that the web view leaves in place, in the path, the query and the fragment.
const malformed = ["x%zz", "?q=%", "#%"];

for (const [route, pagesFor] of Object.entries(routes)) {
  test(`${route}: an external address with a malformed escape goes to the opener with its full text, and never loads`,
    async () => {
      const hitsBefore = externalHits.length;
      for (const [index, tail] of malformed.entries()) {
        const name = `${route}-${index}`;
        const target = `http://127.0.0.1:${port}/${name}/${tail}`;
        const start = `/start-${name}`;
        for (const [path, answer] of Object.entries(pagesFor(target, start))) pages.set(path, answer);
        const opened = await failOnExternalHit(async () => {
          await app.eval(`(location.href = "http://localhost:${port}${start}", true)`);
          return app.waitForOpened((url) => url.includes(`/${name}/`));
        });
        assert.equal(opened, target);
        assert.ok(!(await app.eval("location.href")).includes("127.0.0.1"));
      }
      // The window moves on to a page of its own: what it asked the server for before, between and after the
      // sends above (a frame let through late) has arrived by the time that page has loaded.
      const moved = `/moved-on-${route}`;
      pages.set(moved, { html: "<title>moved on</title>" });
      const loads = app.loads().length;
      await app.eval(`(location.href = "http://localhost:${port}${moved}", true)`);
      await app.waitForLoad(moved, { after: loads });
      assert.deepEqual(externalHits.slice(hitsBefore), []);
    });
}
