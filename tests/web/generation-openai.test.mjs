// The OpenAI runner against a faked images interface: each table row is a reply and the end the run comes to.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, json } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, choose, tiles, runTable, html, offline, OFFLINE, KEY, PNG_B64 } from './lib/generation.mjs';

let browser, server;
before(async () => { browser = await launchBrowser(); server = await startServer(); });
after(async () => { await browser.close(); await server.close(); });

test('OpenAI: refusals, empty data, url and b64_json results', async () => {
  let reply;
  const sent = [];
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.openai], fakes: {
    'https://api.openai.com/v1/images/generations': (route, req) => { sent.push(req); return reply(route); },
  } });
  await choose(page, { model: 'gpt-image', ar: '4:5', n: '2', prompt: 'Ein Fuchs', neg: 'Text' });
  const rows = [
    { name: '401', reply: (r) => json(r, 401, { error: { message: 'Incorrect API key provided', code: 'invalid_api_key' } }), text: 'Der OpenAI-Key wurde abgelehnt.' },
    { name: '403', reply: (r) => json(r, 403, { error: { message: 'Your organization must be verified to use gpt-image-1.' } }),
      text: 'OpenAI meldet: Your organization must be verified to use gpt-image-1.' },
    { name: '500 not JSON', reply: html(500), text: 'OpenAI meldet: 500' },
    { name: 'offline', reply: offline, text: OFFLINE },
    { name: 'empty data', reply: (r) => json(r, 200, { created: 1, data: [] }), text: '✓ Fertig.' },
    { name: '200 not JSON', reply: html(200), text: '✓ Fertig.' },
    { name: 'b64 and url', reply: (r) => json(r, 200, { data: [{ b64_json: PNG_B64 }, { url: 'https://oaidalleapiprodscus.blob.core.windows.net/a.png' }] }),
      text: '✓ Fertig.', added: 2 },
  ];
  await runTable(page, rows, (row) => { reply = row.reply; });
  assert.deepEqual((await tiles(page)).map((t) => t.src), ['https://oaidalleapiprodscus.blob.core.windows.net/a.png', 'data:image/png;base64,' + PNG_B64]);
  assert.equal(sent[0].headers().authorization, 'Bearer ' + KEY.openai.key);
  assert.equal(sent[0].postData(), JSON.stringify({ model: 'gpt-image-1', prompt: 'Ein Fuchs Avoid: Text', size: '1024x1536', n: 2 }));
  // The empty run counted nothing: the two tiles are numbers 1 and 2.
  const download = page.waitForEvent('download');
  await page.click('#res .thumb:nth-child(2) .linkbtn');
  assert.equal((await download).suggestedFilename(), 'Pemblo_Velmora_gpt-image_1.png');
  await context.close();
});
