// The generate action from the user's side: refusals before any request, the confirmation, one run at a time,
// numbering and order of the tiles, downloads, the start image and the screens changing during a run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, json } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, choose, startRun, runEnd, tiles, falQueue, KEY, PNG_B64 } from './lib/generation.mjs';

let browser, server;
before(async () => { browser = await launchBrowser(); server = await startServer(); });
after(async () => { await browser.close(); await server.close(); });

const providerRequests = (requests) => requests.filter((r) => !r.url.startsWith(server.origin)
  && !r.url.startsWith('data:') && !/frankfurter|api\.fal\.ai/.test(r.url));
const msg = (page) => page.$eval('#msg', (m) => ({ text: m.textContent, cls: m.className }));

// A submission held until the test lets it through, so the test can act while the run is under way.
function heldSubmit() {
  let release;
  const gate = new Promise((ok) => { release = ok; });
  const fal = falQueue({ submit: async (route) => { await gate; return json(route, 200, { status_url: 'https://queue.fal.run/r/status', response_url: 'https://queue.fal.run/r' }); } });
  return { fal, release };
}

test('prompt first, key second, then the confirmation; cancelling sends nothing and keeps the message', async () => {
  const { page, context, requests } = await openStudio(browser, server.origin, { keys: [KEY.openai, KEY.fal] });
  await choose(page, { model: 'imagen4', prompt: '   ' });
  await page.click('#go');
  assert.deepEqual(await msg(page), { text: 'Bitte beschreib zuerst, was entstehen soll.', cls: 'msg err' });
  await choose(page, { prompt: 'Ein Fuchs' });
  await page.click('#go');
  const missing = { text: 'Für Imagen 4 fehlt ein Google Gemini-Key. Unten mit + hinzufügen.', cls: 'msg err' };
  assert.deepEqual(await msg(page), missing);
  assert.equal(await page.$$eval('.cmodal', (l) => l.length), 0);

  const asks = [
    [{ model: 'gpt-image', n: '1' }, 'OpenAI GPT Image · 1 Bild · 16:9'],
    [{ model: 'gpt-image', n: '4', ar: '4:5' }, 'OpenAI GPT Image · 4 Bilder · 4:5'],
    // Recraft sends no count, yet the confirmation counts what the form asks for.
    [{ model: 'recraft' }, 'Recraft V3 · 4 Bilder · 4:5'],
    [{ kind: 'video', model: 'luma', dur: '10', ar: '16:9' }, 'Luma Dream Machine · 1 Video · 16:9'],
  ];
  for (const [form, what] of asks) {
    await choose(page, form);
    await page.click('#go');
    assert.equal(await page.textContent('.cmodal .cwhat'), what);
    await page.click('.cmodal .cno');
  }
  assert.deepEqual(await msg(page), missing);
  assert.equal(await page.$eval('#go', (b) => b.disabled), false);
  assert.deepEqual(providerRequests(requests), []);
  await context.close();
});

test('tiles: newest first, numbered in list order across runs, images saved as .png; data URLs download without a request', async () => {
  const runs = [
    { data: [1, 2, 3, 4].map((k) => ({ b64_json: PNG_B64 + '#' + k })) },
    { data: [{ b64_json: PNG_B64 + '#5' }] },
  ];
  const { page, context, requests } = await openStudio(browser, server.origin, { keys: [KEY.openai], fakes: {
    'https://api.openai.com/v1/images/generations': (route) => json(route, 200, runs.shift()),
  } });
  await choose(page, { model: 'gpt-image', n: '4', prompt: 'Ein Fuchs' });
  await startRun(page);
  assert.equal((await runEnd(page)).text, '✓ Fertig.');
  await choose(page, { n: '1', ar: '1:1' });
  await startRun(page);
  await runEnd(page);
  const shown = await tiles(page);
  assert.deepEqual(shown.map((t) => t.src.split('#')[1]), ['5', '4', '3', '2', '1']);
  assert.deepEqual(shown.map((t) => t.label), ['OpenAI GPT Image · 1:1', ...Array(4).fill('OpenAI GPT Image · 16:9')]);
  assert.equal(await page.$eval('#empty', (e) => e.hidden), true);

  const before = requests.length;
  const names = [];
  for (const k of [1, 2, 5]) {
    const download = page.waitForEvent('download');
    await page.click(`#res .thumb:nth-child(${k}) .linkbtn`);
    names.push((await download).suggestedFilename());
  }
  assert.deepEqual(names, ['Pemblo_Velmora_gpt-image_5.png', 'Pemblo_Velmora_gpt-image_4.png', 'Pemblo_Velmora_gpt-image_1.png']);
  assert.deepEqual(requests.slice(before).filter((r) => !r.url.startsWith('data:')), []);
  await context.close();
});

test('downloads: a readable address is saved with its bytes, one that cannot be read opens in a new window', async () => {
  const fal = falQueue({ result: { images: [{ url: 'https://v3.fal.media/files/open.jpg' }, { url: 'https://v3.fal.media/files/closed.png' }] } });
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: {
    ...fal.fakes,
    'https://v3.fal.media/files/open.jpg': (route) => route.fulfill({ status: 404, headers: { 'access-control-allow-origin': '*' }, body: 'jpeg bytes' }),
    // Refused to the page's fetch, shown to a window of its own.
    'https://v3.fal.media/files/closed.png': (route, req) => (req.resourceType() === 'fetch' ? route.abort('accessdenied')
      : route.fulfill({ contentType: 'image/png', body: Buffer.from(PNG_B64, 'base64') })),
  } });
  await choose(page, { n: '2', prompt: 'Ein Fuchs' });
  await startRun(page);
  assert.equal((await runEnd(page)).text, '✓ Fertig.');
  const download = page.waitForEvent('download');
  await page.click('#res .thumb:nth-child(2) .linkbtn');
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'Pemblo_Velmora_flux-schnell_1.png');
  // The status is not looked at: the body is saved whatever it is.
  const chunks = [];
  for await (const c of await saved.createReadStream()) chunks.push(c);
  assert.equal(Buffer.concat(chunks).toString(), 'jpeg bytes');

  const opened = context.waitForEvent('page');
  await page.click('#res .thumb:nth-child(1) .linkbtn');
  const popup = await opened;
  await popup.waitForURL('https://v3.fal.media/files/closed.png');
  await context.close();
});

test('one run at a time: #go disabled, click and Ctrl+Enter ignored, a model change mid-run changes only the label', async () => {
  const { fal, release } = heldSubmit();
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes });
  await choose(page, { prompt: 'Ein Fuchs' });
  await startRun(page);
  await page.waitForFunction(() => document.getElementById('go').disabled);
  assert.equal(await page.innerHTML('#msg'), '<span class="spin"></span>Auftrag wird gesendet …');
  await page.click('#go', { force: true });
  await page.focus('#prompt');
  await page.keyboard.press('Control+Enter');
  assert.equal(await page.$$eval('.cmodal', (l) => l.length), 0);
  await choose(page, { model: 'flux-dev', ar: '1:1', n: '2' });
  assert.equal(await page.textContent('#go'), '2 Bilder erzeugen');
  release();
  assert.equal((await runEnd(page)).text, '✓ Fertig.');
  assert.deepEqual(fal.log.filter((r) => r.method === 'POST').map((r) => [r.url, JSON.parse(r.body)]), [
    ['https://queue.fal.run/fal-ai/flux/schnell', { prompt: 'Ein Fuchs', image_size: 'landscape_16_9', num_images: 1 }],
  ]);
  assert.deepEqual((await tiles(page)).map((t) => t.label), ['FLUX.1 schnell · 16:9']);
  assert.equal(await page.$eval('#go', (b) => b.disabled), false);
  await context.close();
});

test('the last key deleted during a run: setup screen; the run goes on and its tile is there when the studio returns', async () => {
  const { fal, release } = heldSubmit();
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes });
  await choose(page, { prompt: 'Ein Fuchs' });
  await startRun(page);
  await page.click('#keys .del');
  await page.waitForSelector('#setup:not([hidden])');
  assert.equal(await page.$eval('#app', (a) => a.hidden), true);
  assert.equal(await page.$eval('#keyBtn', (b) => b.hidden), true);
  release();
  await runEnd(page);
  await page.fill('#setup .kk', 'fal-new-key-0123:secret');
  await page.click('#setup .kgo');
  await page.waitForSelector('#app:not([hidden])');
  assert.deepEqual((await tiles(page)).map((t) => t.label), ['FLUX.1 schnell · 16:9']);
  assert.equal(await page.$eval('#msg', (m) => m.textContent), '✓ Fertig.');
  assert.match(await page.textContent('#keySel'), /fal-…cret/);
  await context.close();
});

test('start image: picker, preview, image-to-video endpoint; a dropped non-image is ignored; removal restores the zone', async () => {
  const fal = falQueue({ result: { video: { url: 'https://v3.fal.media/files/clip.mp4' } } });
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes });
  const zone = await page.innerHTML('#dropTxt');
  await choose(page, { kind: 'video', model: 'minimax', prompt: 'Ein Fuchs' });
  await page.setInputFiles('#startImg', { name: 'start.png', mimeType: 'image/png', buffer: Buffer.from(PNG_B64, 'base64') });
  await page.waitForSelector('#clrImg:not([hidden])');
  const dataUrl = 'data:image/png;base64,' + PNG_B64;
  assert.deepEqual(await page.$eval('#dropTxt img', (i) => [i.getAttribute('src'), i.alt, i.style.cssText]),
    [dataUrl, '', 'max-height: 120px; border-radius: 8px; display: block; margin: 0px auto;']);

  const drop = (name, type) => page.evaluate(([n, t]) => {
    const files = new DataTransfer();
    files.items.add(new File(['x'], n, { type: t }));
    document.getElementById('drop').dispatchEvent(new DragEvent('drop', { dataTransfer: files, bubbles: true, cancelable: true }));
  }, [name, type]);
  await drop('notes.txt', 'text/plain');
  assert.equal(await page.evaluate(() => startImg), dataUrl);

  await page.click('#go');
  assert.equal(await page.textContent('.cmodal .cwhat'), 'MiniMax Video-01 · 1 Video · 16:9');
  await page.click('.cmodal .cyes');
  assert.equal((await runEnd(page)).text, '✓ Fertig.');
  await page.click('#clrImg');
  assert.equal(await page.innerHTML('#dropTxt'), zone);
  assert.equal(await page.$eval('#clrImg', (b) => b.hidden), true);
  await startRun(page);
  await runEnd(page);
  assert.deepEqual(fal.log.filter((r) => r.method === 'POST').map((r) => [r.url, JSON.parse(r.body)]), [
    ['https://queue.fal.run/fal-ai/minimax/video-01/image-to-video', { prompt: 'Ein Fuchs', image_url: dataUrl }],
    ['https://queue.fal.run/fal-ai/minimax/video-01', { prompt: 'Ein Fuchs' }],
  ]);

  // A dropped image takes the picker's road.
  await drop('drop.gif', 'image/gif');
  await page.waitForFunction(() => startImg === 'data:image/gif;base64,eA==');
  const download = page.waitForEvent('download');
  await page.route('https://v3.fal.media/files/clip.mp4', (route) => route.fulfill({ headers: { 'access-control-allow-origin': '*' }, body: 'mp4' }));
  await page.click('#res .thumb:first-child .linkbtn');
  assert.equal((await download).suggestedFilename(), 'Pemblo_Velmora_minimax_2.mp4');
  await context.close();
});

test('screens: setup while no fal, OpenAI or Google key is stored; the studio 700 ms after one is stored; back when the last goes', async () => {
  const eleven = { id: 'k11', p: 'elevenlabs', key: 'el-0123456789abcdef', label: 'ElevenLabs' };
  for (const store of [{}, { store: 'kein JSON' }, { keys: [eleven] }]) {
    const { page, context } = await openStudio(browser, server.origin, store);
    const shown = await page.evaluate(() => ({
      setup: !$('setup').hidden, app: !$('app').hidden, keyBtn: !$('keyBtn').hidden,
      title: document.querySelector('#setup h2')?.textContent, text: document.querySelector('#setup .setup > p.hint')?.textContent,
      steps: [...document.querySelectorAll('#setup ol li')].map((li) => li.textContent),
      links: [...document.querySelectorAll('#setup ol a')].map((a) => [a.textContent, a.href === PROV[{ 'fal.ai': 'fal', OpenAI: 'openai', 'Google Gemini': 'google' }[a.textContent]].url, a.target, a.rel]),
    }));
    assert.deepEqual(shown, {
      setup: true, app: false, keyBtn: false,
      title: 'API-Key eingeben',
      text: 'Pemblo Velmora erzeugt Bilder und Videos mit den besten KI-Modellen, über deinen eigenen Key.',
      steps: [
        'Empfohlen: bei fal.ai anmelden, Guthaben aufladen und einen Key anlegen. Damit laufen FLUX, Recraft, Ideogram, Kling, MiniMax und Luma.',
        'Optional: OpenAI für GPT Image oder Google Gemini für Nano Banana und Imagen.',
        'Key hier einfügen. Weitere Keys kommen danach mit + dazu.',
      ],
      links: [['fal.ai', true, '_blank', 'noopener noreferrer'], ['OpenAI', true, '_blank', 'noopener noreferrer'],
        ['Google Gemini', true, '_blank', 'noopener noreferrer']],
    }, JSON.stringify(store));
    assert.equal(await page.$eval('#model', (s) => s.options.length), 0);
    if (!store.keys) { await context.close(); continue; }

    await page.fill('#setup .kk', KEY.fal.key);
    await page.click('#setup .kgo');
    await page.waitForSelector('#app:not([hidden])');
    assert.deepEqual(await page.evaluate(() => ({
      setup: !$('setup').hidden, keyBtn: !$('keyBtn').hidden, model: $('model').value, hint: $('mHint').textContent,
      key: KS.get($('keySel').value).key, go: $('go').textContent, cost: $('cost').textContent,
      keys: [...document.querySelectorAll('#keys .krow .pv')].map((b) => b.textContent),
    })), {
      setup: false, keyBtn: true, model: 'flux-schnell', hint: 'Sehr schnell und günstig, gut für Ideen.', key: KEY.fal.key,
      go: 'Bild erzeugen', cost: 'Kosten: ca. 0,003 € (0,003 $) pro Auftrag', keys: ['fal.ai', 'ElevenLabs'],
    });
    await page.click('#keys .krow:first-child .del');
    await page.waitForSelector('#setup:not([hidden])');
    assert.equal(await page.$eval('#keyBtn', (b) => b.hidden), true);
    await context.close();
  }
});
