// External link routing: link clicks and window.open targets off the local host go to the URL-opening command.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, OPEN_URL, BRIDGE } from './fixtures/desktop/harness.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env.close(); });

const linkCases = [
  // [link id in links.html, address handed to the URL-opening command or null, click modifiers]
  ['https', 'https://example.com/a?b=1#c', []],
  ['https', 'https://example.com/a?b=1#c', ['Control']],
  ['http-loopback', 'http://127.0.0.1:9/x', []],
  ['localhost-lookalike', 'https://localhost.example.com/', []],
  ['nested-child', 'https://example.org/n', []],
  ['relative', null, []],
  ['sub-localhost', null, []],
  ['mailto', null, []],
  ['download', null, []],
  ['blank-local', null, []],
  ['no-href', null, []],
];

test('link clicks: external web links open outside, the page still sees the click', async () => {
  const { page, context } = await env.open('links.html');
  for (const [id, want, modifiers] of linkCases) {
    const label = `${id} ${modifiers.join('+')}`;
    await page.evaluate(() => { window.__calls.length = 0; window.seen.length = 0; });
    await page.click(`#${id}`, { modifiers });
    const [calls, seen] = await page.evaluate(() => [window.__calls, window.seen]);
    assert.deepEqual(calls, want ? [{ cmd: OPEN_URL, args: { url: want } }] : [], label);
    assert.equal(seen.length, 1, `${label}: the page's own handler ran`);
    assert.equal(seen[0].prevented, Boolean(want), `${label}: default action prevented`);
  }
  assert.equal(context.pages().length, 1, 'no window was opened');
  await context.close();
});

test('window.open: external targets return null, everything else reaches the platform unchanged', async () => {
  const { page, context } = await env.open('blank.html');
  const got = await page.evaluate(() => {
    const run = (...args) => {
      window.__calls.length = 0;
      window.__nativeOpens.length = 0;
      const result = window.open(...args);
      return { result, calls: window.__calls.slice(), native: window.__nativeOpens.slice() };
    };
    return {
      external: run('https://example.com/x', '_blank', 'noopener'),
      relative: run('blank.html', 'w', 'width=200'),
      data: run('data:text/html,hallo'),
      blob: run(URL.createObjectURL(new Blob(['x']))),
      noAddress: run(),
    };
  });
  assert.deepEqual(got.external, { result: null, calls: [{ cmd: OPEN_URL, args: { url: 'https://example.com/x' } }], native: [] });
  assert.deepEqual(got.relative, { result: { fakeWindow: true }, calls: [], native: [['blank.html', 'w', 'width=200']] });
  assert.deepEqual(got.data.calls, []);
  assert.deepEqual(got.data.native, [['data:text/html,hallo']]);
  assert.deepEqual(got.blob.calls, []);
  assert.match(got.blob.native[0][0], /^blob:/);
  assert.deepEqual(got.noAddress, { result: { fakeWindow: true }, calls: [], native: [[]] });
  await context.close();
});

test('a missing or refusing bridge leaves the page undisturbed', async () => {
  const { page, context, errors } = await env.open('links.html');
  const rejections = await page.evaluate(async () => {
    let count = 0;
    window.addEventListener('unhandledrejection', () => count++);
    window.__reply = () => Promise.reject('nicht erlaubt');
    window.open('https://example.com/refused');
    await new Promise((ok) => setTimeout(ok, 50));
    return count;
  });
  assert.equal(rejections, 0, 'a refusal goes unnoticed');
  // Without any bridge function the click is still taken and nothing throws.
  await page.evaluate((bridge) => { delete window[bridge]; }, BRIDGE);
  await page.click('#https');
  assert.equal(await page.evaluate(() => window.seen[0].prevented), true);
  assert.deepEqual(errors, []);
  await context.close();
});
