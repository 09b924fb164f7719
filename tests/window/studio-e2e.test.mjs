// The studio's main road in the real window: a key stored through the setup screen, the cost confirmed, a fal
// run against a loopback HTTPS fake of the providers (trusted by this harness only), the image in the gallery.
// Then what the providers' answers must not steer: the key's way and the cost line.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import https from 'node:https';
import path from 'node:path';
import zlib from 'node:zlib';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launchApp, waitFor } from './lib/app.mjs';
import { startPortal, portalTls } from './lib/portal.mjs';

const tls = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../fixtures/tls');
const FAL_KEY = 'fal-e2e-0123456789:secret';

// A 320 × 180 PNG in the studio's lilac, so the tile shows a real picture.
function lilacPng(width = 320, height = 180) {
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(zlib.crc32(body));
    return Buffer.concat([len, body, crc]);
  };
  const head = Buffer.alloc(13);
  head.writeUInt32BE(width, 0); head.writeUInt32BE(height, 4); head[8] = 8; head[9] = 2;
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = Buffer.alloc(1 + width * 3);
    for (let x = 0; x < width; x++) row.set([180 - (y * 37) / height, 138 - (y * 47) / height, 247 - x / 20], 1 + x * 3);
    rows.push(row);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', head),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))), chunk('IEND', Buffer.alloc(0))]);
}

// Every provider behind one origin, under the path prefixes of the test build's provider table; a test may swap
// an entry of `replies` (method and path to a reply maker).
function startFake() {
  const seen = [];
  let origin;
  let polls = 0;
  const replies = {
    'GET /fx/v1/latest': () => ({ amount: 1.0, base: 'USD', date: '2026-10-16', rates: { EUR: 0.8612 } }),
    'GET /falapi/v1/models/pricing': (url) => ({ prices: [{ endpoint_id: url.searchParams.get('endpoint_id'), unit_price: 0.0035, unit: 'megapixels', currency: 'USD' }], has_more: false }),
    'POST /fal/fal-ai/flux/schnell': () => ({ request_id: 'e2e1', status_url: origin + '/fal/fal-ai/flux/requests/e2e1/status',
      response_url: origin + '/fal/fal-ai/flux/requests/e2e1', cancel_url: origin + '/fal/fal-ai/flux/requests/e2e1/cancel' }),
    'GET /fal/fal-ai/flux/requests/e2e1/status': () => (polls++ ? { status: 'COMPLETED' } : { status: 'IN_QUEUE', queue_position: 0 }),
    'GET /fal/fal-ai/flux/requests/e2e1': () => ({ images: [{ url: origin + '/files/fox.png', width: 320, height: 180, content_type: 'image/png' }] }),
  };
  const png = lilacPng();
  const server = https.createServer({ key: readFileSync(path.join(tls, 'localhost.key')), cert: readFileSync(path.join(tls, 'localhost.pem')), noDelay: true }, (req, res) => {
    const url = new URL(req.url, origin);
    const cors = { 'access-control-allow-origin': '*' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, { ...cors, 'access-control-allow-methods': 'GET, POST',
        'access-control-allow-headers': req.headers['access-control-request-headers'] || '', 'access-control-max-age': '600' });
      return res.end();
    }
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      seen.push({ method: req.method, host: req.headers.host, path: url.pathname, auth: req.headers.authorization, body });
      if (url.pathname === '/files/fox.png') { res.writeHead(200, { ...cors, 'content-type': 'image/png' }); return res.end(png); }
      const reply = replies[req.method + ' ' + url.pathname];
      res.writeHead(reply ? 200 : 404, { ...cors, 'content-type': 'application/json' });
      res.end(JSON.stringify(reply ? reply(url) : { detail: 'Not found' }));
    });
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => {
    origin = `https://127.0.0.1:${server.address().port}`;
    ok({ origin, port: server.address().port, seen, replies, close: () => new Promise((done) => server.close(done)) });
  }));
}

// What a forged queue answer may point at: it records what reaches it and answers as a finished job.
const finished = (req, res) => {
  res.writeHead(200, { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*', 'content-type': 'application/json' });
  res.end(JSON.stringify({ status: 'COMPLETED' }));
};

// A loopback server of its own port, HTTPS or plain HTTP.
function startStranger(secure) {
  const seen = [];
  const handler = (req, res) => {
    seen.push({ method: req.method, url: req.url, headers: req.headers });
    finished(req, res);
  };
  const server = secure ? https.createServer(portalTls(), handler) : http.createServer(handler);
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => {
    ok({ origin: `${secure ? 'https' : 'http'}://127.0.0.1:${server.address().port}`, seen, close: () => new Promise((done) => server.close(done)) });
  }));
}

const until = (app, expression, what) => waitFor(() => app.eval(expression), what);

// One confirmed run from the studio screen; the message line at its end.
async function confirmedRun(app) {
  await app.run(`document.getElementById('msg').className = 'msg'; document.getElementById('go').click();`);
  await until(app, `!!document.querySelector('.cmodal .cyes')`, 'the confirmation dialog');
  await app.eval(`(document.querySelector('.cmodal .cyes').click(), true)`);
  await until(app, `!document.getElementById('go').disabled && /\\b(ok|err)\\b/.test(document.getElementById('msg').className)`, 'the end of the run');
  return app.eval(`({ text: document.getElementById('msg').textContent, cls: document.getElementById('msg').className })`);
}

async function reload(app) {
  const loads = app.loads().length;
  await app.eval(`(location.reload(), true)`);
  await waitFor(() => app.loads().length > loads, 'the reload');
}

let app, fake;
before(async () => {
  fake = await startFake();
  // Both host names are trusted, so a request to the wrong one would reach the fake and be seen.
  const pem = path.join(tls, 'localhost.pem');
  app = await launchApp({ allowCertificates: [{ pem, host: '127.0.0.1' }, { pem, host: 'localhost' }] });
  await app.waitForLoad('/pemblo-velmora/index.html');
});
after(async () => { await app?.kill(); await fake?.close(); });

test('from a stored key through the confirmation to a tile in the gallery', async (t) => {
  // The test build reads the fake's origin from local storage, so it must be there before the page's script runs.
  const loads = app.loads().length;
  await app.eval(`(localStorage.setItem('e2e-fake-origin', ${JSON.stringify(fake.origin)}), location.reload(), true)`);
  await waitFor(() => app.loads().length > loads, 'the reload');
  await until(app, `!document.getElementById('setup').hidden && !!document.querySelector('#setup .kk')`, 'the setup screen');

  await app.run(`document.querySelector('#setup .kk').value = ${JSON.stringify(FAL_KEY)};
    document.querySelector('#setup .kgo').click();`);
  await until(app, `!document.getElementById('app').hidden`, 'the studio screen');
  await until(app, `document.getElementById('cost').textContent.includes('Livepreis')`, 'the live price');
  assert.equal(await app.eval(`document.getElementById('cost').textContent`), 'Kosten: ca. 0,003 € (0,004 $) · Livepreis pro Auftrag');
  assert.match(await app.eval(`document.getElementById('fx').textContent`), /^1 \$ = 0,861 € \(EZB, 1[56]\.10\.2026\) · Preisliste vom 1[67]\.10\.2026$/);

  await app.run(`document.getElementById('prompt').value = 'Ein Fuchs mit lila Kopfhörern'; document.getElementById('go').click();`);
  await until(app, `document.querySelector('.cmodal .cyes') === document.activeElement`, 'the confirmation dialog');
  assert.deepEqual(await app.eval(`[...document.querySelectorAll('.cbox > *')].map((e) => e.textContent)`), [
    'Sind Sie sicher?', 'FLUX.1 schnell · 1 Bild · 16:9', 'ca. 0,003 €',
    '0,004 $ · wird von deinem fal.ai-Konto abgebucht · Livepreis vom Dienst', 'AbbrechenJa, generieren']);
  await app.eval(`(document.querySelector('.cmodal .cyes').click(), true)`);

  await until(app, `document.getElementById('msg').textContent === '✓ Fertig.'`, 'the end of the run');
  await until(app, `document.querySelector('#res .thumb img')?.naturalWidth === 320`, 'the image to load');
  assert.equal(await app.eval(`document.querySelector('#res .thumb .meta span').textContent`), 'FLUX.1 schnell · 16:9');
  // Kept for a look after the run, in the build under test: another run's screenshot lives in its own build.
  const shot = path.join(process.env.PEMBLO_HARNESS_DIR, 'studio-e2e.png');
  await app.screenshot(shot);
  t.diagnostic('screenshot: ' + shot);

  const submit = fake.seen.find((r) => r.method === 'POST');
  assert.equal(submit.path, '/fal/fal-ai/flux/schnell');
  assert.equal(submit.auth, 'Key ' + FAL_KEY);
  assert.deepEqual(JSON.parse(submit.body), { prompt: 'Ein Fuchs mit lila Kopfhörern', image_size: 'landscape_16_9', num_images: 1 });
});

test('status and result addresses off the submission\'s origin stop the run; the key reaches nothing else', async () => {
  const portal = await startPortal(finished);
  const otherPort = await startStranger(true);
  const plain = await startStranger(false);
  try {
    const job = '/fal/fal-ai/flux/requests/e2e1';
    const rows = [
      ['another host', { status_url: `https://localhost:${fake.port}${job}/status` }],
      ['another port', { status_url: otherPort.origin + job + '/status' }],
      ['plain http', { status_url: plain.origin + job + '/status' }],
      ['a relative portal path', { status_url: '/api/collect' }],
      ['a result elsewhere', { response_url: otherPort.origin + job }],
    ];
    const submit = fake.replies['POST /fal/fal-ai/flux/schnell'];
    const from = fake.seen.length;
    for (const [name, forged] of rows) {
      fake.replies['POST /fal/fal-ai/flux/schnell'] = () => ({ ...submit(), ...forged });
      assert.deepEqual(await confirmedRun(app), { text: 'fal.ai hat eine unerwartete Adresse genannt.', cls: 'msg err' }, name);
    }
    fake.replies['POST /fal/fal-ai/flux/schnell'] = submit;
    assert.deepEqual(fake.seen.slice(from).filter((r) => r.path.startsWith('/fal/')).map((r) => r.method), rows.map(() => 'POST'));
    assert.deepEqual([otherPort.seen, plain.seen, portal.requests], [[], [], []]);
    const keyed = fake.seen.filter((r) => r.auth?.includes(FAL_KEY) || r.body.includes(FAL_KEY));
    assert.ok(keyed.length > 0 && keyed.every((r) => r.host === `127.0.0.1:${fake.port}`), JSON.stringify(keyed));
  } finally {
    await Promise.all([portal.close(), otherPort.close(), plain.close()]);
  }
});

test('an exchange rate counts as a number or a decimal text above 0; anything else leaves the estimated rate', async () => {
  const rate = fake.replies['GET /fx/v1/latest'];
  const live = ['Kosten: ca. 0,59 € (0,68 $) pro Auftrag', /^1 \$ = 0,861 € \(EZB, 1[56]\.10\.2026\) · Preisliste vom 1[67]\.10\.2026$/];
  const estimated = ['Kosten: ca. 0,58 € (0,68 $) pro Auftrag', /^Kurs geschätzt: 1 \$ ≈ 0,86 € · Preisliste vom 1[67]\.10\.2026$/];
  const rows = [
    ['a decimal text', { ...rate(), rates: { EUR: '0.8612' } }, live],
    ['a text with a decimal comma', { ...rate(), rates: { EUR: '0,8612' } }, estimated],
    ['a negative number', { ...rate(), rates: { EUR: -0.8612 } }, estimated],
    ['no rate', { ...rate(), rates: {} }, estimated],
  ];
  for (const [name, reply, [amount, line]] of rows) {
    fake.replies['GET /fx/v1/latest'] = () => reply;
    await reload(app);
    await until(app, `!document.getElementById('app').hidden`, 'the studio screen');
    await app.eval(`priceReady.then(() => true)`);
    await app.run(`document.getElementById('model').value = 'gpt-image'; document.getElementById('model').dispatchEvent(new Event('change'));
      document.querySelector('#num button[data-v="4"]').click();`);
    const [cost, fx, go] = await app.eval(`['cost', 'fx', 'go'].map((id) => document.getElementById(id).textContent)`);
    assert.deepEqual([cost, go], [amount, '4 Bilder erzeugen'], name);
    assert.match(fx, line, name);
  }
  fake.replies['GET /fx/v1/latest'] = rate;
});

test('closing the window ends the program with status 0', async () => {
  assert.equal(await app.close(), 0);
});
