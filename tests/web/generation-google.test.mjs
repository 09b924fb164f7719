// The Google runner (Imagen and Gemini) against a faked Generative Language interface.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, json } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, choose, tiles, runTable, html, parseError, offline, OFFLINE, KEY, PNG_B64 } from './lib/generation.mjs';

let browser, server;
before(async () => { browser = await launchBrowser(); server = await startServer(); });
after(async () => { await browser.close(); await server.close(); });

const NO_IMAGE = 'Google hat kein Bild zurückgegeben (eventuell vom Inhaltsfilter blockiert).';

test('Imagen: predictions become data URLs; refusals and no prediction', async () => {
  let reply;
  const sent = [];
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.google], fakes: {
    'https://generativelanguage.googleapis.com/v1beta/models/imagen-4.0-generate-001:predict': (route, req) => { sent.push(req); return reply(route); },
  } });
  await choose(page, { model: 'imagen4', ar: '4:5', n: '2', prompt: 'Ein Fuchs', neg: 'Text' });
  const rows = [
    { name: 'bad key', reply: (r) => json(r, 400, { error: { code: 400, message: 'API key not valid. Please pass a valid API key.', status: 'INVALID_ARGUMENT' } }),
      text: 'Der Google-Key wurde abgelehnt oder hat keinen Zugriff auf dieses Modell.' },
    { name: '403', reply: (r) => json(r, 403, { error: { message: 'Permission denied' } }), text: 'Der Google-Key wurde abgelehnt oder hat keinen Zugriff auf dieses Modell.' },
    { name: '400 other', reply: (r) => json(r, 400, { error: { message: 'Invalid sampleCount' } }), text: 'Google meldet: Invalid sampleCount' },
    { name: '500 not JSON', reply: html(500), text: 'Google meldet: 500' },
    { name: '200 not JSON', reply: html(200), text: parseError },
    { name: 'no predictions', reply: (r) => json(r, 200, {}), text: NO_IMAGE },
    { name: 'filtered predictions', reply: (r) => json(r, 200, { predictions: [{ raiFilteredReason: 'x' }] }), text: NO_IMAGE },
    { name: 'two images', reply: (r) => json(r, 200, { predictions: [{ bytesBase64Encoded: PNG_B64, mimeType: 'image/jpeg' }, { bytesBase64Encoded: PNG_B64 }] }),
      text: '✓ Fertig.', added: 2 },
  ];
  await runTable(page, rows, (row) => { reply = row.reply; });
  assert.deepEqual((await tiles(page)).map((t) => t.src.slice(0, 23)), ['data:image/png;base64,i', 'data:image/jpeg;base64,']);
  assert.equal(sent[0].headers()['x-goog-api-key'], KEY.google.key);
  assert.deepEqual(JSON.parse(sent[0].postData()), { instances: [{ prompt: 'Ein Fuchs' }], parameters: { sampleCount: 2, aspectRatio: '3:4' } });
  await context.close();
});

test('Gemini: one request per image in turn; a failing one drops the run; parts of either spelling', async () => {
  let replies = [];
  const sent = [];
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.google], fakes: {
    'https://generativelanguage.googleapis.com/v1beta/models/gemini-2.5-flash-image:generateContent': async (route, req) => {
      sent.push({ body: req.postData(), msg: await page.textContent('#msg') });
      return replies.shift()(route);
    },
  } });
  const image = (part) => (r) => json(r, 200, { candidates: [{ content: { role: 'model', parts: part } }, { content: { parts: [{ inlineData: { data: 'SECOND' } }] } }] });
  const camel = image([{ text: 'Hier ist dein Bild.' }, { inlineData: { mimeType: 'image/png', data: PNG_B64 } }]);
  await choose(page, { model: 'nano-banana', ar: '4:5', n: '4', prompt: 'Ein Fuchs', neg: 'Text' });
  const rows = [
    { name: 'third of four fails', replies: [camel, camel, (r) => json(r, 500, { error: { message: 'Internal error' } }), camel],
      text: 'Google meldet: Internal error', requests: 3 },
    { name: 'empty candidates', replies: [1, 2, 3, 4].map(() => (r) => json(r, 200, { candidates: [] })), text: NO_IMAGE, requests: 4 },
    { name: 'text part and image part; snake case', replies: [camel, image([{ inline_data: { mime_type: 'image/webp', data: PNG_B64 } }]),
      image([{ text: 'nur Text' }]), image([{ inlineData: { data: PNG_B64 } }, { inlineData: { data: '' } }])], text: '✓ Fertig.', added: 3, requests: 4 },
    { name: 'offline', replies: [offline], text: OFFLINE, requests: 1 },
  ];
  for (const row of rows) {
    sent.length = 0;
    await runTable(page, [row], () => { replies = [...row.replies]; });
    assert.equal(sent.length, row.requests, row.name);
    assert.deepEqual(sent.map((s) => s.msg), Array.from({ length: row.requests }, (_, k) => `Bild ${k + 1} von 4 wird erzeugt …`), row.name);
  }
  assert.deepEqual(JSON.parse(sent[0].body), { contents: [{ parts: [{ text: 'Ein Fuchs Avoid: Text' }] }],
    generationConfig: { responseModalities: ['IMAGE'], imageConfig: { aspectRatio: '4:5' } } });
  assert.deepEqual((await tiles(page)).map((t) => t.src.slice(0, 16)), ['data:image/png;b', 'data:image/webp;', 'data:image/png;b']);
  await context.close();
});
