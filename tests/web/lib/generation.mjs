// Studio page helpers for the cost, generation and flow tests: open the studio with a key store, fake the
// providers the way their public APIs answer, and drive one run up to its end.
import { newPage, json } from './browser.mjs';

export const STUDIO = '/pemblo-velmora/index.html';

export const KEY = {
  fal: { id: 'kfal', p: 'fal', key: 'fal-0123456789:secret', label: 'fal.ai' },
  openai: { id: 'koai', p: 'openai', key: 'sk-test-0123456789', label: 'OpenAI' },
  google: { id: 'kgoo', p: 'google', key: 'AIzaTest0123456789', label: 'Google Gemini' },
};
export const ALL_KEYS = [KEY.fal, KEY.openai, KEY.google];

// A tiny PNG for base64 replies.
export const PNG_B64 = 'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';

// Opens the studio served from `origin` with `keys` in the key store (seeded once per page, so the page's own
// changes survive reloads). `clock` installs Playwright's fake clock before the page's scripts run.
export async function openStudio(browser, origin, { keys = ALL_KEYS, fakes = {}, clock = false } = {}) {
  const opened = await newPage(browser, { fakes });
  const { context, page } = opened;
  await context.addInitScript((store) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    if (store) localStorage.setItem('zq-api-keys', store);
  }, keys ? JSON.stringify(keys) : null);
  if (clock) await page.clock.install();
  await page.goto(origin + STUDIO);
  return opened;
}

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

// Clicks #go and confirms the cost dialog.
export async function startRun(page) {
  await page.click('#go');
  await page.click('.cmodal .cyes');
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
// endpoint's owner path, not its sub-path), polls answer from `polls` in turn (the last one repeats).
export function falQueue({ submit, polls = [{ status: 'COMPLETED' }], result = { images: [{ url: 'https://v3.fal.media/files/a.png' }] } } = {}) {
  const log = [];
  let poll = 0;
  const base = 'https://queue.fal.run/fal-ai/x/requests/req1';
  const handler = (route, req) => {
    const url = req.url();
    log.push({ method: req.method(), url, body: req.postData(), headers: req.headers() });
    if (req.method() === 'POST') {
      if (submit) return submit(route, req);
      return json(route, 200, { request_id: 'req1', status_url: base + '/status', response_url: base, cancel_url: base + '/cancel' });
    }
    if (url.endsWith('/status')) {
      const reply = polls[Math.min(poll++, polls.length - 1)];
      return typeof reply === 'function' ? reply(route) : json(route, 200, reply);
    }
    return typeof result === 'function' ? result(route) : json(route, 200, result);
  };
  return { log, fakes: { 'https://queue.fal.run/**': handler } };
}
