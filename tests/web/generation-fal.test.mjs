// The fal runner against a faked queue: each table row is a reply of the queue and the end the run comes to.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, json } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, choose, startRun, runEnd, tiles, falQueue, runTable, html, parseError, offline, OFFLINE, KEY } from './lib/generation.mjs';

let browser, server;
before(async () => { browser = await launchBrowser(); server = await startServer(); });
after(async () => { await browser.close(); await server.close(); });

const NOTHING = 'Der Dienst hat nichts zurückgegeben (eventuell vom Inhaltsfilter blockiert).';
const FAILED = 'fal.ai: Auftrag fehlgeschlagen.';

test('fal: refused submissions, failed and completed jobs, results', async () => {
  const longList = [{ loc: ['body', 'prompt'], msg: 'field required', type: 'value_error.missing' },
    { loc: ['body', 'image_size'], msg: 'value is not a valid enumeration member; permitted: square_hd, square', type: 'type_error.enum' }];
  const rows = [
    { name: '401', submit: (r) => json(r, 401, { detail: 'No user found for Key ID and Secret' }), text: 'Der fal.ai-Key wurde abgelehnt.' },
    { name: '403', submit: (r) => json(r, 403, { detail: 'Forbidden' }), text: 'Der fal.ai-Key wurde abgelehnt.' },
    { name: '402', submit: (r) => json(r, 402, { detail: 'Payment required' }), text: 'Nicht genug Guthaben bei fal.ai.' },
    { name: 'balance', submit: (r) => json(r, 400, { detail: 'User is locked. Reason: Exhausted BALANCE.' }), text: 'Nicht genug Guthaben bei fal.ai.' },
    { name: '422 credit', submit: (r) => json(r, 422, { detail: 'Not enough credit' }), text: 'Nicht genug Guthaben bei fal.ai.' },
    { name: '422 list', submit: (r) => json(r, 422, { detail: longList }),
      text: 'fal.ai meldet Fehler 422: ' + JSON.stringify(longList).slice(0, 160) + '.' },
    { name: '500 object', submit: (r) => json(r, 500, { detail: { reason: 'x' }, error_type: 'internal' }),
      text: 'fal.ai meldet Fehler 500: {"reason":"x"}.' },
    { name: '503 not JSON', submit: html(503), text: 'fal.ai meldet Fehler 503.' },
    { name: 'submit offline', submit: offline, text: OFFLINE },
    { name: 'submit 200 not JSON', submit: html(200), text: parseError },
    { name: 'FAILED', polls: [{ status: 'IN_QUEUE', queue_position: 0 }, { status: 'FAILED' }], text: FAILED },
    { name: 'error while in progress', polls: [{ status: 'IN_PROGRESS', error: 'boom' }], text: FAILED },
    // The real queue has no FAILED: a failed job is COMPLETED with an error, and is no empty result.
    { name: 'COMPLETED with error', polls: [{ status: 'COMPLETED', error: 'Internal error', error_type: 'internal' }], text: FAILED,
      result: (r) => json(r, 422, { detail: [{ msg: 'failed' }] }) },
    { name: 'COMPLETED with empty error', polls: [{ status: 'COMPLETED', error: '' }], text: '✓ Fertig.', added: 1 },
    { name: 'poll not JSON', polls: [html(500)], text: parseError },
    { name: 'result not JSON', result: html(200), text: parseError },
    { name: 'two images', polls: [{ status: 'IN_QUEUE' }, { status: 'IN_PROGRESS', logs: [] }, { status: 'COMPLETED' }],
      result: { images: [{ url: 'https://v3.fal.media/files/1.png' }, { url: 'https://v3.fal.media/files/2.png' }] }, text: '✓ Fertig.', added: 2 },
    { name: 'no images', result: { images: [] }, text: NOTHING },
    { name: 'error reply as result', result: (r) => json(r, 422, { detail: 'Unprocessable' }), text: NOTHING },
  ];
  const fal = falQueue();
  const { page, context, errors } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes });
  await choose(page, { prompt: 'Ein Fuchs' });
  await runTable(page, rows, (row) => fal.set(row));
  assert.deepEqual(errors, []);
  await context.close();
});

test('fal: the three requests of a run carry the key and JSON type; the endpoint and body of the model', async () => {
  const fal = falQueue({ result: { video: { url: 'https://v3.fal.media/files/clip.mp4' } } });
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes });
  await choose(page, { kind: 'video', model: 'kling', dur: '10', ar: '4:5', prompt: 'Ein Fuchs' });
  await startRun(page);
  assert.equal((await runEnd(page)).text, '✓ Fertig.');
  assert.deepEqual(fal.log.map((r) => [r.method, r.url]), [
    ['POST', 'https://queue.fal.run/fal-ai/kling-video/v2.5-turbo/pro/text-to-video'],
    ['GET', 'https://queue.fal.run/fal-ai/x/requests/req1/status'],
    ['GET', 'https://queue.fal.run/fal-ai/x/requests/req1'],
  ]);
  for (const r of fal.log) {
    assert.equal(r.headers.authorization, 'Key ' + KEY.fal.key);
    assert.equal(r.headers['content-type'], 'application/json');
  }
  assert.deepEqual(JSON.parse(fal.log[0].body), { prompt: 'Ein Fuchs', duration: '10', aspect_ratio: '9:16',
    negative_prompt: 'blur, distort, low quality', cfg_scale: 0.5 });
  const video = await page.$eval('#res .thumb video', (v) => ({
    src: v.getAttribute('src'), controls: v.hasAttribute('controls'), loop: v.hasAttribute('loop'),
    inline: v.hasAttribute('playsinline'), preload: v.getAttribute('preload'), autoplay: v.hasAttribute('autoplay'),
  }));
  assert.deepEqual(video, { src: 'https://v3.fal.media/files/clip.mp4', controls: true, loop: true, inline: true, preload: 'metadata', autoplay: false });
  assert.equal(await page.textContent('#res .thumb .meta span'), 'Kling 2.5 Turbo Pro · 4:5');
  await context.close();
});


test('fal: status and result addresses off the submission\'s origin stop the run before any request goes there', async () => {
  const ours = 'https://queue.fal.run/fal-ai/x/requests/req1';
  const elsewhere = [
    ['another host', 'https://fal.example/requests/req1'],
    ['a look-alike host', 'https://queue.fal.run.example/requests/req1'],
    ['user info before another host', 'https://queue.fal.run@fal.example/requests/req1'],
    ['plain http', 'http://queue.fal.run/fal-ai/x/requests/req1'],
    ['another port', 'https://queue.fal.run:8443/fal-ai/x/requests/req1'],
    ['a relative portal path', '/api/collect'],
    ['a host-relative address', '//fal.example/requests/req1'],
    ['none', undefined],
    ['not a text', { href: ours }],
  ];
  const FOREIGN = 'fal.ai hat eine unerwartete Adresse genannt.';
  const rows = [
    ...elsewhere.flatMap(([name, address]) => [
      { name: 'status: ' + name, submit: { status_url: address, response_url: ours }, text: FOREIGN },
      { name: 'result: ' + name, submit: { status_url: ours + '/status', response_url: address }, text: FOREIGN },
    ]),
    // The same origin written differently is the same origin.
    { name: 'default port and capitals', text: '✓ Fertig.', added: 1,
      submit: { status_url: 'https://queue.fal.run:443/fal-ai/x/requests/req1/status', response_url: 'https://QUEUE.fal.run/fal-ai/x/requests/req1' } },
  ];
  const fal = falQueue();
  const { page, context, requests } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes });
  await choose(page, { prompt: 'Ein Fuchs' });
  await runTable(page, rows, (row) => fal.set(row));
  assert.deepEqual(fal.log.map((r) => r.method), [...rows.map(() => 'POST'), 'GET', 'GET']);
  // Nothing but the page, the exchange rate, fal's pricing, the queue and the good run's image was asked; the key
  // went to fal alone.
  const asked = new Set(requests.map((r) => new URL(r.url).origin));
  assert.deepEqual([...asked].sort(), [server.origin, 'https://api.fal.ai', 'https://api.frankfurter.dev', 'https://queue.fal.run',
    'https://v3.fal.media'].sort());
  assert.ok(requests.every((r) => !r.url.includes('/api/collect')));
  const keyed = requests.filter((r) => JSON.stringify([r.url, r.headers, r.body]).includes(KEY.fal.key));
  assert.ok(keyed.length > rows.length && keyed.every((r) => ['https://api.fal.ai', 'https://queue.fal.run'].includes(new URL(r.url).origin)));
  await context.close();
});

// With the page's clock paused, fake time moves only when the test moves it, in steps of `step` ms.
async function advanceUntil(page, done, step = 100) {
  while (!(await done())) await page.clock.runFor(step);
}
const pageNow = (page) => page.evaluate(() => Date.now());

// The page's own (fake) clock at the moment each request leaves: a route handler runs a real delay later,
// while the test may already have moved the clock on.
const recordSendTimes = () => {
  window.sendTimes = [];
  const platformFetch = window.fetch;
  window.fetch = function (input, init) {
    window.sendTimes.push([String(input?.url ?? input), Date.now()]);
    return platformFetch.call(this, input, init);
  };
};
const sentAt = async (page, url, nth = 0) =>
  (await page.evaluate(() => window.sendTimes)).filter(([u]) => u === url)[nth]?.[1];

test('fal polls: first poll after 1.2 s (images) or 4 s (videos), one poll at a time, never before the reply', async () => {
  const statusUrl = 'https://queue.fal.run/r/status';
  for (const [kind, model, ep, interval] of [['image', 'flux-schnell', 'fal-ai/flux/schnell', 1200], ['video', 'luma', 'fal-ai/luma-dream-machine', 4000]]) {
    const seen = { first: false, second: false };
    let release;
    const held = new Promise((ok) => { release = ok; });
    const fal = falQueue({
      submit: { status_url: statusUrl, response_url: 'https://queue.fal.run/r' },
      polls: [async (route) => { seen.first = true; await held; return json(route, 200, { status: 'IN_PROGRESS' }); },
        (route) => { seen.second = true; return json(route, 200, { status: 'COMPLETED' }); }],
    });
    const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes, clock: true, init: recordSendTimes });
    await page.clock.pauseAt((await pageNow(page)) + 1000);
    await choose(page, { kind, model, prompt: 'Ein Fuchs' });
    await startRun(page);
    await advanceUntil(page, () => seen.first);
    const submitted = await sentAt(page, 'https://queue.fal.run/' + ep);
    const firstPoll = await sentAt(page, statusUrl);
    assert.ok(firstPoll - submitted >= interval, `${kind}: submitted ${submitted}, first poll ${firstPoll}`);
    // While the first poll waits for its reply, no second one goes out, however long that takes.
    await page.clock.runFor(30000);
    assert.equal(fal.log.filter((r) => r.url.endsWith('/status')).length, 1);
    const replied = await pageNow(page);
    release();
    // The progress counts from the submission's reply, which the first poll followed by exactly the interval.
    await advanceUntil(page, async () => (await page.textContent('#msg')).endsWith(' s'), 0);
    const seconds = Math.round((replied - (firstPoll - interval)) / 1000);
    assert.ok(seconds >= Math.round((interval + 30000) / 1000), `${kind}: ${seconds} s`);
    assert.equal(await page.textContent('#msg'), `${kind === 'video' ? 'Video' : 'Bild'} wird erzeugt … ${seconds} s`);
    await advanceUntil(page, () => seen.second);
    assert.ok((await sentAt(page, statusUrl, 1)) - replied >= interval, kind);
    await advanceUntil(page, async () => (await page.textContent('#msg')) === '✓ Fertig.');
    await context.close();
  }
});

test('fal polls: the 20-minute limit is tested after the status', async () => {
  const rows = [
    // A reply without status or error keeps the loop going until the limit.
    { polls: [{}], text: 'Zeitüberschreitung. Schau in deinem fal.ai-Konto nach.', cls: 'msg err' },
    { polls: [{ status: 'IN_QUEUE' }, { status: 'COMPLETED' }], text: '✓ Fertig.', cls: 'msg ok' },
    { polls: [{ status: 'IN_QUEUE' }, { status: 'COMPLETED', error: 'Internal error' }], text: FAILED, cls: 'msg err' },
  ];
  const fal = falQueue();
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.fal], fakes: fal.fakes, clock: true });
  await page.clock.pauseAt((await pageNow(page)) + 1000);
  await choose(page, { prompt: 'Ein Fuchs' });
  for (const row of rows) {
    fal.set(row);
    fal.log.length = 0;
    await startRun(page);
    const polls = () => fal.log.filter((r) => r.url.endsWith('/status')).length;
    await advanceUntil(page, () => polls() === 1);
    await advanceUntil(page, async () => (await page.textContent('#msg')) !== 'Auftrag wird gesendet …', 0);
    // The exact seconds are the timing test's; here the clock may have run on while the poll was on its way.
    assert.match(await page.textContent('#msg'), /^(In der Warteschlange …|Bild wird erzeugt … \d+ s)$/);
    await page.clock.fastForward(20 * 60 * 1000);
    await advanceUntil(page, async () => /ok|err/.test(await page.getAttribute('#msg', 'class')), 0);
    assert.deepEqual(await page.$eval('#msg', (m) => ({ text: m.textContent, cls: m.className })), { text: row.text, cls: row.cls });
    assert.equal(polls(), 2);
  }
  await context.close();
});
