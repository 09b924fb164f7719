// Studio page helpers for the cost, generation and flow tests: open the studio with a key store, fake the
// providers the way their public APIs answer, and drive one run up to its end.
import assert from 'node:assert/strict';
import { json } from './browser.mjs';

import { openStudio as openWithKeys } from './studio.mjs';

// The studio with the given options; reduced motion stops the particle button's frame loop, which these tests
// do not look at and which would only take CPU time from them.
export const openStudio = (browser, origin, options = {}) => openWithKeys(browser, origin, { reducedMotion: true, ...options });

export const KEY = {
  fal: { id: 'kfal', p: 'fal', key: 'fal-0123456789:secret', label: 'fal.ai' },
  openai: { id: 'koai', p: 'openai', key: 'sk-test-0123456789', label: 'OpenAI' },
  google: { id: 'kgoo', p: 'google', key: 'AIzaTest0123456789', label: 'Google Gemini' },
};

// A tiny PNG for base64 replies.
export const PNG_B64 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Picks a model the way a user does: kind, then model, then the segment values given.
export async function choose(page, { kind, model, ar, n, dur, prompt, neg } = {}) {
  if (kind) await page.click(`#kind button[data-v="${kind}"]`);
  if (model) await page.selectOption('#model', model);
  if (ar) await page.click(`#ar button[data-v="${ar}"]`);
  if (n) await page.click(`#num button[data-v="${n}"]`);
  if (dur) await page.click(`#dur button[data-v="${dur}"]`);
  if (prompt !== undefined) await page.fill('#prompt', prompt);
  if (neg !== undefined) await page.fill('#neg', neg);
}

// Clicks #go and confirms the cost dialog, which the click opens at once.
export async function startRun(page) {
  await page.evaluate(() => {
    document.getElementById('go').click();
    document.querySelector('.cmodal .cyes').click();
  });
}

// Waits until the run has ended and gives the message line's text and class.
export async function runEnd(page) {
  await page.waitForFunction(() => !document.getElementById('go').disabled
    && /\b(ok|err)\b/.test(document.getElementById('msg').className));
  return page.$eval('#msg', (m) => ({ text: m.textContent, cls: m.className }));
}

// Tiles of the gallery from the top left: file name shown by the label and the media's source.
export function tiles(page) {
  return page.$$eval('#res .thumb', (list) => list.map((t) => ({
    tag: t.firstElementChild.tagName.toLowerCase(),
    src: t.firstElementChild.getAttribute('src'),
    label: t.querySelector('.meta span').textContent,
  })));
}

// The fal queue as its public API answers: submit gives absolute status and result addresses (under the
// endpoint's owner path, not its sub-path), polls answer from `polls` in turn (the last one repeats). Each of
// `submit`, a poll and `result` is a reply body or a route handler; `set` swaps the replies between runs.
export function falQueue(replies = {}) {
  const log = [];
  const base = 'https://queue.fal.run/fal-ai/x/requests/req1';
  let now;
  const set = (next = {}) => {
    now = { polls: [{ status: 'COMPLETED' }], result: { images: [{ url: 'https://v3.fal.media/files/a.png' }] },
      submit: { request_id: 'req1', status_url: base + '/status', response_url: base, cancel_url: base + '/cancel' },
      ...next, poll: 0 };
  };
  set(replies);
  const answer = (route, reply) => (typeof reply === 'function' ? reply(route) : json(route, 200, reply));
  const handler = (route, req) => {
    const url = req.url();
    log.push({ method: req.method(), url, body: req.postData(), headers: req.headers() });
    if (req.method() === 'POST') return answer(route, now.submit);
    if (url.endsWith('/status')) return answer(route, now.polls[Math.min(now.poll++, now.polls.length - 1)]);
    return answer(route, now.result);
  };
  return { log, set, fakes: { 'https://queue.fal.run/**': handler } };
}

export const OFFLINE = 'Keine Verbindung zum Dienst (Internet oder Browser blockiert die Anfrage).';
// A reply that is no JSON, and the text the page's own JSON reader gives for it.
export const html = (status) => (route) => route.fulfill({ status, contentType: 'text/html', body: '<html>busy</html>' });
export const parseError = (page) => page.evaluate(() => new Response('<html>busy</html>').json().catch((e) => e.message));
export const offline = (route) => route.abort('internetdisconnected');

// Runs every row of a runner table on one page: `arrange(row)` sets the fake's replies, then one confirmed run
// must end with `row.text` ("✓ Fertig." as success, anything else as error) and `row.added` new tiles.
export async function runTable(page, rows, arrange) {
  for (const row of rows) {
    arrange(row);
    const before = (await tiles(page)).length;
    await page.$eval('#msg', (m) => { m.className = 'msg'; });
    await startRun(page);
    const end = await runEnd(page);
    const expected = typeof row.text === 'function' ? await row.text(page) : row.text;
    assert.deepEqual(end, { text: expected, cls: row.text === '✓ Fertig.' ? 'msg ok' : 'msg err' }, row.name);
    assert.equal((await tiles(page)).length - before, row.added ?? 0, row.name);
  }
}
