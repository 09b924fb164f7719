// The files around the studio page: web manifest, app catalogue, logos, icon sets, fonts and window icons.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startServer, distDir } from './lib/server.mjs';
import { launchBrowser, newPage } from './lib/browser.mjs';

const repoDir = path.dirname(distDir);
const read = (rel) => fs.readFileSync(path.join(distDir, rel));
const list = (rel) => fs.readdirSync(path.join(distDir, rel)).sort();

// Width, height and whether it carries alpha, from the PNG header.
function pngInfo(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.subarray(0, 8).toString('hex'), '89504e470d0a1a0a', `${file} is a PNG`);
  assert.equal(b.subarray(12, 16).toString(), 'IHDR', `${file} starts with its header`);
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20), alpha: b[25] === 6 || b[25] === 4 };
}

// How many files have each side length, e.g. { 256: 52, 512: 2 }.
function sidesOf(dir, names) {
  const count = {};
  for (const name of names) {
    const { width, height } = pngInfo(path.join(dir, name));
    assert.equal(width, height, `${name} is square`);
    count[width] = (count[width] ?? 0) + 1;
  }
  return count;
}

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('the manifest has its members in order, one space per level, and icons that exist', () => {
  const text = read('pemblo-velmora/manifest.webmanifest').toString('utf8');
  const manifest = JSON.parse(text);
  assert.equal(text, JSON.stringify(manifest, null, 1) + '\n');
  assert.deepEqual(manifest, {
    name: 'Pemblo Velmora', short_name: 'Velmora', id: '/pemblo-velmora/', start_url: './', scope: './',
    display: 'standalone', background_color: '#0d0d10', theme_color: '#1C1C1E', lang: 'de',
    description: 'Pemblo Velmora – Halvorine',
    icons: [
      { src: '../assets/appicons/pemblo-velmora-512.png', sizes: '512x512', type: 'image/png', purpose: 'any' },
      { src: '../assets/appicons/pemblo-velmora-180.png', sizes: '180x180', type: 'image/png' },
    ],
  });
  assert.deepEqual(Object.keys(manifest), ['name', 'short_name', 'id', 'start_url', 'scope', 'display',
    'background_color', 'theme_color', 'lang', 'description', 'icons']);
  assert.deepEqual(manifest.icons.map((i) => Object.keys(i)), [['src', 'sizes', 'type', 'purpose'], ['src', 'sizes', 'type']]);
  for (const icon of manifest.icons) {
    const file = path.resolve(distDir, 'pemblo-velmora', icon.src);
    const { width, height } = pngInfo(file);
    assert.equal(`${width}x${height}`, icon.sizes, icon.src);
  }
});

test('the manifest start_url opens the studio page, and the browser reads the manifest without complaint', async () => {
  const { context, page, errors } = await newPage(browser);
  const manifestUrl = `${server.origin}/pemblo-velmora/manifest.webmanifest`;
  const start = new URL(JSON.parse(read('pemblo-velmora/manifest.webmanifest')).start_url, manifestUrl);
  assert.equal(start.pathname, '/pemblo-velmora/');
  await page.goto(start.href);
  const studio = read('pemblo-velmora/index.html').toString('utf8');
  const title = /<title>([^<]*)<\/title>/.exec(studio)[1];
  assert.equal(await page.title(), title);
  assert.notEqual(title, /<title>([^<]*)<\/title>/.exec(read('index.html').toString('utf8'))[1], 'not the start page');

  const cdp = await context.newCDPSession(page);
  const parsed = await cdp.send('Page.getAppManifest');
  assert.equal(parsed.url, manifestUrl);
  assert.deepEqual(parsed.errors, []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the app catalogue has 37 apps and 17 downloads with their fields in order', () => {
  const catalogue = JSON.parse(read('assets/pemblo-apps.json'));
  assert.deepEqual(Object.keys(catalogue), ['_info', 'updated', 'apps', 'downloads']);
  assert.equal(typeof catalogue._info, 'string');
  assert.match(catalogue.updated, /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(catalogue.apps.length, 37);
  assert.equal(catalogue.downloads.length, 17);

  for (const row of catalogue.apps) {
    const expected = ['id', 'name', ...(row.pro ? ['pro'] : []), ...(row.admin ? ['admin'] : []),
      'kind', 'version', 'web', 'download', 'icon', 'text', ...(row.pro ? ['windows'] : [])];
    assert.deepEqual(Object.keys(row), expected, row.id);
    assert.ok(row.web === null || (typeof row.web === 'string' && row.web.endsWith('/')), `${row.id} web`);
    if (row.pro) assert.match(row.windows, /^downloads\/\S+$/, `${row.id} windows`);
  }
  for (const row of catalogue.downloads) {
    assert.deepEqual(Object.keys(row), ['id', 'name', 'kind', 'version', 'download', 'icon', 'text'], row.id);
  }
  const rows = [...catalogue.apps, ...catalogue.downloads];
  for (const row of rows) {
    for (const field of ['id', 'name', 'kind', 'text']) assert.ok(typeof row[field] === 'string' && row[field] !== '', `${row.id} ${field}`);
    assert.match(row.version, /^\d+\.\d+\.\d+$/, `${row.id} version`);
    assert.match(row.download, /^downloads\/\S+$/, `${row.id} download`);
  }
  assert.equal(catalogue.apps.filter((r) => r.pro === true).length, 5);
  assert.equal(catalogue.apps.filter((r) => r.admin === true).length, 2);
  assert.equal(new Set(rows.map((r) => r.id)).size, rows.length, 'ids are unique');
  assert.ok(catalogue.apps.some((r) => r.name === 'Pemblo Velmora' && r.icon === 'assets/icons/velmora.png'));
});

test('every product icon is named by exactly one catalogue row, and every named icon exists', () => {
  const catalogue = JSON.parse(read('assets/pemblo-apps.json'));
  const named = [...catalogue.apps, ...catalogue.downloads].map((r) => r.icon);
  for (const icon of named) {
    assert.match(icon, /^assets\/icons\/[a-z0-9-]+\.png$/);
    assert.ok(fs.existsSync(path.join(distDir, icon)), `${icon} exists`);
  }
  assert.equal(new Set(named).size, named.length, 'no two rows name the same icon');
  assert.deepEqual([...named].sort(), list('assets/icons').map((f) => `assets/icons/${f}`));
});

test('every image has its stated size', () => {
  const logos = {
    'logo-word-white.png': [400, 81], 'logo-word-dark.png': [400, 81],
    'logo-mark-white.png': [291, 64], 'logo-mark-dark.png': [291, 64],
  };
  for (const [name, [width, height]] of Object.entries(logos)) {
    assert.deepEqual(pngInfo(path.join(distDir, 'assets', name)), { width, height, alpha: true }, name);
  }

  const icons = list('assets/icons');
  assert.equal(icons.length, 54);
  assert.deepEqual(sidesOf(path.join(distDir, 'assets/icons'), icons), { 256: 52, 512: 2 });
  assert.equal(pngInfo(path.join(distDir, 'assets/icons/velmora.png')).width, 256);

  const appIcons = list('assets/appicons');
  assert.equal(appIcons.length, 71);
  assert.deepEqual(sidesOf(path.join(distDir, 'assets/appicons'), appIcons), { 180: 36, 512: 35 });
  const products = {};
  for (const name of appIcons) {
    const [, product, side] = /^([a-z0-9-]+)-(180|512)\.png$/.exec(name) ?? assert.fail(`${name} is named product-size`);
    assert.equal(pngInfo(path.join(distDir, 'assets/appicons', name)).width, Number(side), name);
    (products[product] ??= []).push(side);
  }
  const owners = Object.keys(products);
  const single = owners.filter((p) => products[p].length === 1);
  assert.equal(single.length, 1, 'one product has a single size');
  assert.deepEqual(products[single[0]], ['180'], 'and that is the small one');
  assert.equal(owners.filter((p) => !p.startsWith('pemblo-')).length, 1, 'one pair without the family prefix');
  assert.deepEqual(products['pemblo-velmora'], ['180', '512']);

  const windowIcons = path.join(repoDir, 'icons');
  assert.ok(fs.existsSync(path.join(windowIcons, 'icon.png')));
  for (const side of [16, 24, 32, 48, 64, 256]) {
    const dir = path.join(windowIcons, 'hicolor', `${side}x${side}`, 'apps');
    const files = fs.readdirSync(dir);
    assert.equal(files.length, 1, `one window icon at ${side}`);
    assert.deepEqual(pngInfo(path.join(dir, files[0])), { width: side, height: side, alpha: true });
  }
});

test('the Benzin fonts are WOFF 1.0 with TrueType outlines that the browser accepts, licence beside them', async () => {
  const faces = ['benzin-400.woff', 'benzin-800.woff'];
  for (const name of faces) {
    const b = read(`assets/${name}`);
    assert.equal(b.subarray(0, 4).toString(), 'wOFF', name);
    assert.equal(b.readUInt32BE(4), 0x00010000, `${name} holds TrueType outlines`);
    assert.equal(b.readUInt32BE(8), b.length, `${name} length field`);
  }
  assert.match(read('assets/benzin-LICENSE.txt').toString('utf8'), /Permission is hereby granted/);

  const { context, page } = await newPage(browser);
  await page.goto(`${server.origin}/pemblo-velmora/manifest.webmanifest`);
  const loaded = await page.evaluate(async (names) => Promise.all(names.map(async (name, i) => {
    const face = new FontFace('Benzin', `url(/assets/${name})`, { weight: i ? '800' : '400' });
    try { await face.load(); return face.status; } catch (e) { return String(e); }
  })), faces);
  assert.deepEqual(loaded, ['loaded', 'loaded']);
  await context.close();
});

test('the logos and the studio icons decode in the browser at their sizes', async () => {
  const { context, page } = await newPage(browser);
  await page.goto(`${server.origin}/pemblo-velmora/manifest.webmanifest`);
  const sizes = await page.evaluate(async (srcs) => Promise.all(srcs.map(async (src) => {
    const bitmap = await createImageBitmap(await (await fetch(src)).blob());
    return `${bitmap.width}x${bitmap.height}`;
  })), ['/assets/logo-word-white.png', '/assets/logo-mark-white.png', '/assets/icons/velmora.png',
    '/assets/appicons/pemblo-velmora-180.png', '/assets/appicons/pemblo-velmora-512.png']);
  assert.deepEqual(sizes, ['400x81', '291x64', '256x256', '180x180', '512x512']);
  await context.close();
});
