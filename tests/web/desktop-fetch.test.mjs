// Portal fetch bridge: same-origin "/api/" and "/.netlify/" requests go through bw_fetch, all others to the platform.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, BW, BRIDGE } from './fixtures/desktop/harness.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env.close(); });

// Runs `fetch(...args)` in the page, where `args` is a function body that builds the argument list.
// The fake bridge answers bw_fetch with `reply` (an object), or rejects with it when it is a string.
function relay(page, argsSource, reply) {
  return page.evaluate(async ({ argsSource, reply }) => {
    window.__calls.length = 0;
    window.__nativeFetches.length = 0;
    window.__reply = () => (typeof reply === 'string' ? Promise.reject(reply) : Promise.resolve(reply));
    const args = new Function(argsSource)();
    const out = { calls: window.__calls, native: window.__nativeFetches };
    try {
      const r = await fetch(...args);
      Object.assign(out, {
        status: r.status, headers: Object.fromEntries(r.headers), nullBody: r.body === null,
        bytes: Array.from(new Uint8Array(await r.arrayBuffer())),
      });
    } catch (e) {
      out.rejected = { type: typeof e, value: String(e) };
    }
    out.native = out.native.map((n, i) => ({ sameInput: n.input === args[0], sameInit: n.init === args[1], i }));
    return out;
  }, { argsSource, reply });
}

const bytes = [0, 1, 2, 127, 128, 200, 255, 10, 13];
const ok = { status: 201, headers: { 'content-type': 'application/octet-stream', 'x-portal': 'ja' },
  body: Buffer.from(bytes).toString('base64') };

const relayed = [
  // [name, fetch arguments (page code), the bw_fetch arguments it must send]
  ['query kept, fragment dropped', "return ['/api/x?y=1&z=%20#frag']",
    { url: `${BW}/api/x?y=1&z=%20`, method: 'GET', body: null, headers: {} }],
  ['absolute same-origin address, method upper-cased, text body, headers lower-cased', `return [location.origin +
    '/.netlify/functions/f', { method: 'post', body: '{"a":1}', headers: { 'X-Tok': 'a', 'Content-Type': 'text/plain' } }]`,
    { url: `${BW}/.netlify/functions/f`, method: 'POST', body: '{"a":1}', headers: { 'content-type': 'text/plain', 'x-tok': 'a' } }],
  ['repeated header names joined by the platform', "const h = new Headers(); h.append('A', '1'); h.append('a', '2'); return ['/api/h', { headers: h }]",
    { url: `${BW}/api/h`, method: 'GET', body: null, headers: { a: '1, 2' } }],
  ['form-data body is dropped', "const f = new FormData(); f.append('k', 'v'); return ['/api/f', { method: 'POST', body: f }]",
    { url: `${BW}/api/f`, method: 'POST', body: null, headers: {} }],
  ['request object: its method, not its body or headers', "return [new Request('/api/r', { method: 'PUT', body: 'abc', headers: { 'x-r': '1' } })]",
    { url: `${BW}/api/r`, method: 'PUT', body: null, headers: {} }],
  ['URL object', "return [new URL('/api/u?q', location.href)]",
    { url: `${BW}/api/u?q`, method: 'GET', body: null, headers: {} }],
  ['headers the platform refuses are left out, the request still goes', "return ['/api/bad', { headers: [['bad name', 'x']] }]",
    { url: `${BW}/api/bad`, method: 'GET', body: null, headers: {} }],
];

test('portal requests are relayed with their path, query, method, text body and headers', async () => {
  const { page, context } = await env.open('blank.html');
  for (const [name, args, want] of relayed) {
    const got = await relay(page, args, ok);
    assert.deepEqual(got.calls, [{ cmd: 'bw_fetch', args: want }], name);
    assert.deepEqual(got.native, [], name);
    assert.equal(got.status, 201, name);
    assert.deepEqual(got.headers, ok.headers, name);
    assert.deepEqual(got.bytes, bytes, name);
  }
  await context.close();
});

const passedOn = [
  ['another origin', "return ['https://other.example/api/x', { method: 'POST', body: 'b' }]"],
  ['a path that only begins with the letters', "return ['/apix/y']"],
  ['a path outside the portal functions', "return ['/assets/api/x']"],
  ['the same path on another port', "return [location.protocol + '//localhost:1/api/x']"],
];

test('other requests reach the platform fetch with the very same arguments', async () => {
  const { page, context } = await env.open('blank.html');
  for (const [name, args] of passedOn) {
    const got = await relay(page, args, ok);
    assert.deepEqual(got.calls, [], name);
    assert.equal(got.native.length, 1, name);
    assert.ok(got.native[0].sameInput && got.native[0].sameInit, name);
  }
  await context.close();
});

test('a relay error rejects with its plain text', async () => {
  const { page, context } = await env.open('blank.html');
  const got = await relay(page, "return ['/api/x']", 'nicht erlaubt');
  assert.deepEqual(got.rejected, { type: 'string', value: 'nicht erlaubt' });
  await context.close();
});

test('statuses without a body resolve with an empty response', async () => {
  const { page, context } = await env.open('blank.html');
  for (const status of [204, 205, 304]) {
    const got = await relay(page, "return ['/api/empty', { method: 'DELETE' }]", { status, headers: { etag: '"1"' }, body: '' });
    assert.equal(got.rejected, undefined, `${status}`);
    assert.equal(got.status, status);
    assert.equal(got.nullBody, true);
    assert.deepEqual(got.bytes, []);
    assert.equal(got.headers.etag, '"1"');
  }
  const notFound = await relay(page, "return ['/api/missing']", { status: 404, headers: {}, body: btoa('fehlt') });
  assert.equal(notFound.status, 404);
  assert.deepEqual(notFound.bytes, Array.from(Buffer.from('fehlt')));
  await context.close();
});

test('base64 is decoded the same without Uint8Array.fromBase64', async () => {
  const { page, context } = await env.open('blank.html', { withoutFromBase64: true });
  assert.equal(await page.evaluate(() => typeof Uint8Array.fromBase64), 'undefined');
  const all = Array.from({ length: 256 }, (_, i) => i);
  const got = await relay(page, "return ['/api/bytes']", { status: 200, headers: {}, body: Buffer.from(all).toString('base64') });
  assert.deepEqual(got.bytes, all);
  await context.close();
});

test('without a bridge, portal requests fall back to the platform fetch', async () => {
  const { page, context } = await env.open('blank.html');
  await page.evaluate((bridge) => { delete window[bridge]; }, BRIDGE);
  const got = await relay(page, "return ['/api/x']", ok);
  assert.deepEqual(got.calls, []);
  assert.equal(got.native.length, 1);
  await context.close();
});
