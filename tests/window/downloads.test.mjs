// Downloads from a page in the real window: into the XDG download folder of the test, never over an existing
// file, under a cleaned name, with a notice in the window that names the file or says that it failed.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, readdirSync, existsSync, statSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp, waitFor } from "./lib/app.mjs";

// A start whose user-dirs.dirs points the download folder at `folder`.
async function launchWithDownloads(root, folder) {
  const config = path.join(root, "config");
  mkdirSync(config, { recursive: true });
  writeFileSync(path.join(config, "user-dirs.dirs"), `XDG_DOWNLOAD_DIR="${folder}"\n`);
  const app = await launchApp({ harness: "shell-fixture-harness", xdgConfigHome: config });
  await app.waitForLoad("appshell://localhost/");
  return app;
}

// The notice once one of its lines is `line`.
const noticeWith = (app, line) =>
  waitFor(async () => {
    const notice = await app.notice();
    return notice.text.split("\n").includes(line) && notice;
  }, `the notice "${line}"`);

// Clicks a link to `href`, with a download name when one is given, as the studio's download button does.
const click = (app, href, name) =>
  app.run(`const a = document.createElement("a");
    a.href = ${href === "blob" ? `URL.createObjectURL(new Blob([${JSON.stringify(name)}]))` : JSON.stringify(href)};
    if (${JSON.stringify(name ?? null)} !== null) a.download = ${JSON.stringify(name)};
    document.body.append(a);
    a.click();
    a.remove();
    return true;`);

// Loopback server of attachments. /slow/<n> ("Bild.png") and /cut ("Kaputt.png") send the first part of their body
// at once, enough for the engine to take them as downloads, and wait: release() ends every waiting /slow answer,
// cut() breaks the connection of every waiting /cut answer. /missing ("Kaputt.png") answers 404.
const FIRST_PART = "x".repeat(2048);
function startServer() {
  const requests = [];
  const waiting = [];
  const attachment = (name) => ({
    "content-type": "image/png",
    "content-disposition": `attachment; filename="${name}"`,
    "x-content-type-options": "nosniff",
  });
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    if (req.url === "/missing") {
      res.writeHead(404, attachment("Kaputt.png"));
      return res.end("nicht da");
    }
    const cut = req.url === "/cut";
    res.writeHead(200, { ...attachment(cut ? "Kaputt.png" : "Bild.png"), "content-length": 100000 });
    res.write(FIRST_PART);
    waiting.push({ res, cut });
  });
  const finish = (cut, end) => {
    for (const answer of waiting.filter((a) => a.cut === cut)) end(answer.res);
    waiting.splice(0, waiting.length, ...waiting.filter((a) => a.cut !== cut));
  };
  return new Promise((ok) =>
    server.listen(0, "127.0.0.1", () =>
      ok({
        origin: `http://localhost:${server.address().port}`,
        requests,
        release: () => finish(false, (res) => res.end("y".repeat(100000 - FIRST_PART.length))),
        cut: () => finish(true, (res) => res.socket.destroy()),
        close: () => new Promise((done) => server.close(done)),
      }),
    ),
  );
}

const root = mkdtempSync(path.join(tmpdir(), "pemblo-downloads-"));
const folder = path.join(root, "Downloads");
let app, server;
before(async () => {
  server = await startServer();
  app = await launchWithDownloads(root, folder);
});
after(async () => {
  await app?.kill();
  await server?.close();
  rmSync(root, { recursive: true, force: true });
});

test("two downloads of one name at the same time give two files, and the file of that name is kept", async () => {
  mkdirSync(folder, { recursive: true });
  const yesterday = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 1, 2, 3]);
  writeFileSync(path.join(folder, "Bild.png"), yesterday);

  // The second starts while the first is still waiting for its body.
  await click(app, `${server.origin}/slow/1`);
  await waitFor(() => existsSync(path.join(folder, "Bild (1).png")), "the first download's file");
  await click(app, `${server.origin}/slow/2`);
  await waitFor(() => existsSync(path.join(folder, "Bild (2).png")), "the second download's file");
  server.release();

  await noticeWith(app, `Gespeichert unter ${path.join(folder, "Bild (1).png")}`);
  const notice = await noticeWith(app, `Gespeichert unter ${path.join(folder, "Bild (2).png")}`);
  assert.equal(notice.shown, true);
  assert.deepEqual(readFileSync(path.join(folder, "Bild.png")), yesterday);
  for (const saved of ["Bild (1).png", "Bild (2).png"]) assert.equal(statSync(path.join(folder, saved)).size, 100000);
});

test("a page's download name cannot leave the folder or hide the file; an unusable one gets a plain name", async () => {
  const cases = [
    ["../.versteckt.png", "versteckt.png"],
    ["../../.config/autostart/x.desktop", "x.desktop"],
    ["...", "Download"],
    ["../.versteckt.png", "versteckt (1).png"],
  ];
  for (const [suggested, saved] of cases) {
    await click(app, "blob", suggested);
    await noticeWith(app, `Gespeichert unter ${path.join(folder, saved)}`);
    assert.equal(readFileSync(path.join(folder, saved), "utf8"), suggested);
  }
  assert.deepEqual(readdirSync(root).sort(), ["Downloads", "config"]);
  assert.deepEqual(readdirSync(folder).filter((name) => name.startsWith(".")), []);
});

test("a name whose every numbered variant is taken: the notice says the names are used up, no file is touched",
  async (t) => {
    mkdirSync(folder, { recursive: true });
    const taken = ["Voll.png", ...Array.from({ length: 9999 }, (_, i) => `Voll (${i + 1}).png`)];
    t.after(() => taken.forEach((name) => rmSync(path.join(folder, name), { force: true })));
    for (const name of taken) writeFileSync(path.join(folder, name), "alt");

    await click(app, "blob", "Voll.png");
    await noticeWith(app, `Download fehlgeschlagen: Alle Namen für „Voll.png“ im Ordner „${folder}“ sind vergeben.`);
    assert.deepEqual(readdirSync(folder).filter((name) => name.startsWith("Voll")).sort(), [...taken].sort());
    for (const name of ["Voll.png", "Voll (9999).png"]) assert.equal(readFileSync(path.join(folder, name), "utf8"), "alt");
  });

test("a download that fails says so and leaves no file behind", async () => {
  mkdirSync(folder, { recursive: true });
  const before = readdirSync(folder).sort();
  const failures = [
    ["/missing", () => {}],
    ["/cut", async () => {
      await waitFor(() => existsSync(path.join(folder, "Kaputt.png")), "the download's file");
      server.cut();
    }],
  ];
  for (const [failing, breakIt] of failures) {
    await click(app, server.origin + failing);
    await breakIt();
    await noticeWith(app, "Download fehlgeschlagen: „Kaputt.png“ wurde nicht gespeichert.");
    // The engine drops its partial file and ends the download after it has said it failed.
    const listing = () => JSON.stringify(readdirSync(folder).sort());
    await waitFor(() => listing() === JSON.stringify(before), "the folder as it was", 20000).catch(() => {});
    assert.deepEqual(readdirSync(folder).sort(), before);
    await waitFor(async () => (await app.notice()).shown === false, "the notice to fade");
  }
});

test("a download folder that cannot be made says so in the window", async (t) => {
  const other = mkdtempSync(path.join(tmpdir(), "pemblo-downloads-"));
  t.after(() => rmSync(other, { recursive: true, force: true }));
  writeFileSync(path.join(other, "keine-mappe"), "eine Datei, kein Ordner");
  const blocked = path.join(other, "keine-mappe", "Downloads");
  const second = await launchWithDownloads(other, blocked);
  t.after(() => second.kill());

  await click(second, "blob", "Bild.png");
  const text = `Download fehlgeschlagen: Im Ordner „${blocked}“ kann nicht gespeichert werden.`;
  const notice = await noticeWith(second, text);
  assert.equal(notice.shown, true);
  assert.equal(readFileSync(path.join(other, "keine-mappe"), "utf8"), "eine Datei, kein Ordner");
  assert.equal(await second.close(), 0);
});
