// The model catalogue and the form values: each model's request body and fall-back price from a form state,
// the format maps, inp() and cur().
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, rec } from './lib/studio.mjs';

const IMG = 'data:image/png;base64,iVBORw0KGgo=';
// Two form states: a portrait run without negative prompt or start image, and a landscape run with both.
const PORTRAIT = { prompt: '  Ein Fuchs  ', neg: '   ', ar: '4:5', n: '2', dur: '10', img: null };
const WIDE = { prompt: 'Ein Fuchs', neg: ' Text ', ar: '16:9', n: '4', dur: '5', img: IMG };

let browser, server, page, context;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
  ({ page, context } = await openStudio(browser, server.origin, { keys: [rec('f', 'fal', 'fal-0123456789abcdef')] }));
});
after(async () => { await context?.close(); await browser?.close(); await server?.close(); });

// Puts a form state into the page's controls the way clicks would, hidden controls included.
const setForm = (state) => page.evaluate((s) => {
  $('prompt').value = s.prompt;
  $('neg').value = s.neg;
  for (const [id, v] of [['ar', s.ar], ['num', s.n], ['dur', s.dur]]) document.querySelector(`#${id} button[data-v="${v}"]`).click();
  startImg = s.img;
}, state);

// Request body of every fal model (as JSON text, so the field order counts) and the route of the others.
const bodies = (state) => setForm(state).then(() => page.evaluate(() => Object.fromEntries(M.map((m) =>
  [m.id, m.body ? JSON.stringify(m.body(inp())) : m.openai ? 'openai' : 'google:' + m.google]))));

test('catalogue: twelve models in order with kind, provider, name and endpoints', async () => {
  const got = await page.evaluate(() => M.map((m) => [m.id, m.kind, m.p, m.name, m.ep ?? null, m.ep2 ?? null]));
  assert.deepEqual(got, [
    ['flux-schnell', 'image', 'fal', 'FLUX.1 schnell', 'fal-ai/flux/schnell', null],
    ['flux-dev', 'image', 'fal', 'FLUX.1 dev', 'fal-ai/flux/dev', null],
    ['flux-pro', 'image', 'fal', 'FLUX1.1 pro', 'fal-ai/flux-pro/v1.1', null],
    ['flux-ultra', 'image', 'fal', 'FLUX1.1 pro ultra', 'fal-ai/flux-pro/v1.1-ultra', null],
    ['recraft', 'image', 'fal', 'Recraft V3', 'fal-ai/recraft-v3', null],
    ['ideogram', 'image', 'fal', 'Ideogram V2', 'fal-ai/ideogram/v2', null],
    ['gpt-image', 'image', 'openai', 'OpenAI GPT Image', null, null],
    ['nano-banana', 'image', 'google', 'Nano Banana (Gemini 2.5 Flash Image)', null, null],
    ['imagen4', 'image', 'google', 'Imagen 4', null, null],
    ['kling', 'video', 'fal', 'Kling 2.5 Turbo Pro', 'fal-ai/kling-video/v2.5-turbo/pro/text-to-video', 'fal-ai/kling-video/v2.5-turbo/pro/image-to-video'],
    ['minimax', 'video', 'fal', 'MiniMax Video-01', 'fal-ai/minimax/video-01', 'fal-ai/minimax/video-01/image-to-video'],
    ['luma', 'video', 'fal', 'Luma Dream Machine', 'fal-ai/luma-dream-machine', 'fal-ai/luma-dream-machine/image-to-video'],
  ]);
  assert.ok(await page.evaluate(() => M.every((m) => typeof m.note === 'string' && m.note.endsWith('.'))));
});

test('request bodies per model: 4:5 per provider format, negative prompts, start image only for videos', async () => {
  const portrait = await bodies(PORTRAIT);
  const wide = await bodies(WIDE);
  const cases = [
    ['flux-schnell', { prompt: 'Ein Fuchs', image_size: 'portrait_4_3', num_images: 2 }, { prompt: 'Ein Fuchs', image_size: 'landscape_16_9', num_images: 4 }],
    ['flux-dev', { prompt: 'Ein Fuchs', image_size: 'portrait_4_3', num_images: 2 }, { prompt: 'Ein Fuchs', image_size: 'landscape_16_9', num_images: 4 }],
    ['flux-pro', { prompt: 'Ein Fuchs', image_size: 'portrait_4_3', num_images: 2 }, { prompt: 'Ein Fuchs', image_size: 'landscape_16_9', num_images: 4 }],
    ['flux-ultra', { prompt: 'Ein Fuchs', aspect_ratio: '3:4', num_images: 2 }, { prompt: 'Ein Fuchs', aspect_ratio: '16:9', num_images: 4 }],
    ['recraft', { prompt: 'Ein Fuchs', image_size: 'portrait_4_3' }, { prompt: 'Ein Fuchs', image_size: 'landscape_16_9' }],
    ['ideogram', { prompt: 'Ein Fuchs', aspect_ratio: '3:4' }, { prompt: 'Ein Fuchs', aspect_ratio: '16:9', negative_prompt: 'Text' }],
    ['gpt-image', 'openai', 'openai'],
    ['nano-banana', 'google:gemini', 'google:gemini'],
    ['imagen4', 'google:imagen', 'google:imagen'],
    ['kling',
      { prompt: 'Ein Fuchs', duration: '10', aspect_ratio: '9:16', negative_prompt: 'blur, distort, low quality', cfg_scale: 0.5 },
      { prompt: 'Ein Fuchs', duration: '5', aspect_ratio: '16:9', negative_prompt: 'Text', cfg_scale: 0.5, image_url: IMG }],
    ['minimax', { prompt: 'Ein Fuchs' }, { prompt: 'Ein Fuchs', image_url: IMG }],
    ['luma', { prompt: 'Ein Fuchs', aspect_ratio: '9:16' }, { prompt: 'Ein Fuchs', aspect_ratio: '16:9', image_url: IMG }],
  ];
  const text = (v) => (typeof v === 'string' ? v : JSON.stringify(v));
  for (const [id, p, w] of cases) {
    assert.equal(portrait[id], text(p), `${id}, 4:5 without extras`);
    assert.equal(wide[id], text(w), `${id}, 16:9 with negative prompt and start image`);
  }
  assert.deepEqual(Object.keys(portrait), cases.map(([id]) => id));
});

test('format maps for fal images, OpenAI and fal videos', async () => {
  const got = await page.evaluate(() => ['16:9', '9:16', '1:1', '4:5'].map((ar) => [ar, SZ[ar], OA[ar], ARV(ar)]));
  assert.deepEqual(got, [
    ['16:9', 'landscape_16_9', '1536x1024', '16:9'],
    ['9:16', 'portrait_16_9', '1024x1536', '9:16'],
    ['1:1', 'square_hd', '1024x1024', '1:1'],
    ['4:5', 'portrait_4_3', '1024x1536', '9:16'],
  ]);
});

test('fall-back prices per model follow count and length', async () => {
  const prices = async (state) => { await setForm(state); return page.evaluate(() => Object.fromEntries(M.map((m) => [m.id, m.usd(inp())]))); };
  const two = await prices(PORTRAIT); // two images, 10 s
  const four = await prices(WIDE); // four images, 5 s
  const cases = [
    ['flux-schnell', 0.006, 0.012], ['flux-dev', 0.05, 0.1], ['flux-pro', 0.08, 0.16], ['flux-ultra', 0.12, 0.24],
    ['recraft', 0.08, 0.16], ['ideogram', 0.16, 0.32], ['gpt-image', 0.34, 0.68], ['nano-banana', 0.078, 0.156],
    ['imagen4', 0.08, 0.16], ['kling', 0.70, 0.35], ['minimax', 0.5, 0.5], ['luma', 0.5, 0.5],
  ];
  for (const [id, a, b] of cases) {
    assert.ok(Math.abs(two[id] - a) < 1e-9, `${id}: ${two[id]} for two images and 10 s`);
    assert.ok(Math.abs(four[id] - b) < 1e-9, `${id}: ${four[id]} for four images and 5 s`);
  }
});

test('inp() trims and reads the hidden controls too', async () => {
  await page.fill('#prompt', '   ');
  await page.fill('#neg', '  unscharf ');
  await page.click('#num button[data-v="4"]');
  await page.click('#ar button[data-v="1:1"]');
  await page.click('#kind button[data-v="video"]');
  await page.click('#dur button[data-v="10"]');
  await page.evaluate((img) => { startImg = img; }, IMG);
  const asVideo = await page.evaluate(() => JSON.stringify(inp()));
  assert.equal(asVideo, JSON.stringify({ prompt: '', neg: 'unscharf', ar: '1:1', n: 4, dur: 10, img: IMG }), 'count read while hidden');
  await page.click('#kind button[data-v="image"]');
  assert.ok(await page.isHidden('#vidOpts'));
  assert.deepEqual(await page.evaluate(() => inp()), { prompt: '', neg: 'unscharf', ar: '1:1', n: 4, dur: 10, img: IMG }, 'length and start image read while hidden');
  await page.evaluate(() => { startImg = null; });
});

test('cur(): nothing before the model select is filled, else the selected model', async () => {
  const s = await openStudio(browser, server.origin, {});
  assert.deepEqual(await s.page.evaluate(() => [$('model').options.length, cur() === undefined]), [0, true]);
  assert.equal(await s.page.evaluate(() => { $('model').append(new Option('Luma', 'luma')); return cur().name; }), 'Luma Dream Machine');
  await s.context.close();
  assert.equal(await page.evaluate(() => { $('model').value = 'ideogram'; return cur().id; }), 'ideogram');
});
