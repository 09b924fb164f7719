// The studio page's frame: head and markup as served, segment controls, page helpers, keyboard shortcut,
// particle button, narrow layouts and a full-size screenshot.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchBrowser } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, rec, STUDIO } from './lib/studio.mjs';

const FAL = rec('k1', 'fal', 'fal-key-0123456789', 'Privat');
const shots = path.resolve('build/web-shots');

let browser, server;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

// Opens the studio screen (a fal key stored) and hands the page to `body`; the context is closed afterwards.
async function withStudio(opts, body) {
  const s = await openStudio(browser, server.origin, { keys: [FAL], ...opts });
  try {
    if ((opts.keys ?? [FAL]).length) await s.page.waitForSelector('#app', { state: 'visible' });
    await body(s.page, s);
    assert.deepEqual(s.errors.map(String), []);
  } finally { await s.context.close(); }
}

// Lets the page draw a few animation frames.
const frames = (page, n = 12) => page.evaluate((count) => new Promise((done) => {
  const step = (left) => (left ? requestAnimationFrame(() => step(left - 1)) : done());
  step(count);
}), n);

test('the served markup: head in order, every control with its id and initial state', () => withStudio({}, async (page) => {
  const served = await page.evaluate(async (url) => {
    const doc = new DOMParser().parseFromString(await (await fetch(url)).text(), 'text/html');
    const q = (sel) => doc.querySelector(sel);
    return {
      lang: doc.documentElement.lang,
      head: [...doc.head.children].map((e) => [e.tagName.toLowerCase(), e.getAttribute('charset') || e.getAttribute('rel')
        || e.getAttribute('name') || '', e.getAttribute('href') || e.getAttribute('content') || (e.tagName === 'TITLE' ? e.textContent : '')]),
      ids: [...doc.querySelectorAll('[id]')].map((e) => e.id),
      hidden: [...doc.querySelectorAll('[hidden]')].map((e) => e.id),
      segs: [...doc.querySelectorAll('.seg')].map((s) => [s.id, [...s.children].map((b) =>
        [b.dataset.v, b.textContent, b.className, b.getAttribute('aria-pressed')])]),
      settingsHeads: [...doc.querySelectorAll('.card')[0].querySelectorAll('.lab')].map((l) => l.textContent),
      promptHeads: [...doc.querySelectorAll('.card')[1].querySelectorAll('.lab')].map((l) => l.textContent),
      go: [q('.magic > #go.mbtn')?.textContent, q('#go').type],
      scripts: [...doc.querySelectorAll('script')].map((s) => [s.getAttribute('src'), s.defer]),
      lastScriptAfterMain: q('main').compareDocumentPosition(doc.querySelectorAll('script')[0]) === Node.DOCUMENT_POSITION_FOLLOWING,
      title: [q('.tb img').getAttribute('src'), q('.tb img').alt, q('.tb b').textContent, q('.tb .chip.b').textContent, q('#keyBtn').textContent],
    };
  }, server.origin + STUDIO);
  assert.equal(served.lang, 'de');
  assert.deepEqual(served.head, [
    ['meta', 'utf-8', ''],
    ['link', 'manifest', 'manifest.webmanifest'],
    ['link', 'apple-touch-icon', '../assets/appicons/pemblo-velmora-180.png'],
    ['link', 'icon', '../assets/appicons/pemblo-velmora-180.png'],
    ['meta', 'apple-mobile-web-app-title', 'Pemblo Velmora'],
    ['meta', 'application-name', 'Pemblo Velmora'],
    ['meta', 'apple-mobile-web-app-capable', 'yes'],
    ['meta', 'theme-color', '#1C1C1E'],
    ['meta', 'viewport', 'width=device-width,initial-scale=1,viewport-fit=cover'],
    ['meta', 'robots', 'noindex, nofollow'],
    ['title', '', 'Pemblo Velmora – Halvorine'],
    ['style', '', ''],
  ]);
  assert.deepEqual(served.ids, ['keyBtn', 'setup', 'app', 'kind', 'model', 'mHint', 'ar', 'imgOpts', 'num', 'vidOpts', 'dur',
    'drop', 'dropTxt', 'startImg', 'clrImg', 'keySel', 'prompt', 'neg', 'cost', 'fx', 'go', 'msg', 'res', 'empty', 'keys']);
  assert.deepEqual(served.hidden, ['keyBtn', 'setup', 'app', 'vidOpts', 'clrImg']);
  assert.deepEqual(served.segs, [
    ['kind', [['image', 'Bild', 'on', 'true'], ['video', 'Video', '', null]]],
    ['ar', [['16:9', '16:9', 'on', 'true'], ['9:16', '9:16', '', null], ['1:1', '1:1', '', null], ['4:5', '4:5', '', null]]],
    ['num', [['1', '1', 'on', 'true'], ['2', '2', '', null], ['4', '4', '', null]]],
    ['dur', [['5', '5 s', 'on', 'true'], ['10', '10 s', '', null]]],
  ]);
  assert.deepEqual(served.settingsHeads, ['Erzeugen', 'Modell', 'Format', 'Anzahl', 'Länge', 'Startbild (optional)', 'Key']);
  assert.deepEqual(served.promptHeads, ['Prompt', 'Nicht im Bild (optional)', 'API-Keys']);
  assert.deepEqual(served.go, ['Erzeugen', 'button']);
  assert.deepEqual(served.scripts, [[null, false], ['../assets/zq-zoomhud.js', true]]);
  assert.ok(served.lastScriptAfterMain);
  assert.deepEqual(served.title, ['../assets/logo-word-white.png', 'Halvorine', 'Pemblo Velmora', 'Webversion · 1.0', 'API-Key ändern']);
}));

test('segment controls: the clicked button is marked, one non-bubbling change with its value, gaps do nothing', () => withStudio({}, async (page) => {
  await page.evaluate(() => {
    window.seen = [];
    for (const id of ['kind', 'ar', 'num', 'dur']) $(id).addEventListener('change', (e) => seen.push([id, e.detail, e.bubbles]));
    document.addEventListener('change', (e) => seen.push(['document', e.target.id]));
  });
  const state = (id) => page.$$eval(`#${id} button`, (bs) => bs.map((b) => [b.dataset.v, b.classList.contains('on'), b.getAttribute('aria-pressed')]));
  const cases = [
    { id: 'ar', click: '4:5', want: '4:5' },
    { id: 'ar', click: '4:5', want: '4:5' }, // the selected one again: fires again
    { id: 'num', click: '2', want: '2' },
    { id: 'kind', click: 'video', want: 'video' },
    { id: 'dur', click: '10', want: '10' },
  ];
  for (const c of cases) {
    await page.evaluate(() => { seen.length = 0; });
    await page.click(`#${c.id} button[data-v="${c.click}"]`);
    assert.deepEqual(await page.evaluate(() => seen), [[c.id, c.want, false]], `${c.id} ${c.click}`);
    assert.deepEqual((await state(c.id)).map(([v, on, pressed]) => [on, pressed]),
      (await state(c.id)).map(([v]) => [v === c.want, String(v === c.want)]));
    assert.equal(await page.evaluate((id) => segVal(id), c.id), c.want);
  }
  // The control's own padding and the gaps between its buttons.
  for (const id of ['ar', 'dur']) {
    const before = await state(id);
    await page.evaluate(() => { seen.length = 0; });
    const box = await page.locator('#' + id).boundingBox();
    const first = await page.locator(`#${id} button`).first().boundingBox();
    await page.mouse.click(box.x + 1.5, box.y + box.height / 2);
    await page.mouse.click(first.x + first.width + 1.5, box.y + box.height / 2);
    assert.deepEqual(await page.evaluate(() => seen), []);
    assert.deepEqual(await state(id), before);
  }
  assert.equal(await page.evaluate(() => { document.querySelector('#dur button.on').classList.remove('on'); return segVal('dur'); }), null);
}));

test('page helpers: $ and say', () => withStudio({}, async (page) => {
  const got = await page.evaluate(() => {
    const el = document.createElement('div');
    el.className = 'msg km extra err';
    const out = [$('nothing-here'), $('go') === document.getElementById('go')];
    for (const cls of ['err', 'ok', undefined]) {
      say(el, '<b>✓ Fertig.</b>', cls);
      out.push([el.className, el.textContent, el.children.length]);
    }
    return out;
  });
  assert.deepEqual(got, [null, true, ['msg err', '<b>✓ Fertig.</b>', 0], ['msg ok', '<b>✓ Fertig.</b>', 0], ['msg', '<b>✓ Fertig.</b>', 0]]);
}));

test('Ctrl or Command with Enter in the prompt clicks #go; other keys and fields do not', () => withStudio({}, async (page) => {
  await page.evaluate(() => { window.goClicks = 0; $('go').addEventListener('click', () => goClicks++); });
  // [field, keys, clicks on #go, whether the prompt got a new line]
  const cases = [
    ['#prompt', 'Control+Enter', 1],
    ['#prompt', 'Meta+Enter', 1],
    ['#prompt', 'Enter', 0, true],
    ['#prompt', 'Shift+Enter', 0, true],
    ['#neg', 'Control+Enter', 0],
  ];
  for (const [field, keys, clicks, newline] of cases) {
    await page.evaluate(() => { goClicks = 0; });
    await page.fill('#prompt', 'Ein Fuchs');
    await page.press(field, keys);
    assert.equal(await page.evaluate(() => goClicks), clicks, `${keys} in ${field}`);
    if (newline) assert.equal(await page.inputValue('#prompt'), 'Ein Fuchs\n', keys);
  }
  await page.evaluate(() => { $('go').disabled = true; goClicks = 0; });
  await page.press('#prompt', 'Control+Enter');
  assert.equal(await page.evaluate(() => goClicks), 0, 'a disabled #go ignores the shortcut');
}));

// Records every spark the particle canvas draws: [x, y, radius] in CSS pixels.
const recordSparks = () => {
  window.sparks = [];
  const arc = CanvasRenderingContext2D.prototype.arc;
  CanvasRenderingContext2D.prototype.arc = function (x, y, r, ...rest) {
    window.sparks.push([x, y, r]);
    return arc.call(this, x, y, r, ...rest);
  };
};
const canvasInfo = (page) => page.$eval('.magic canvas', (c) => ({
  first: c === c.parentElement.firstElementChild, w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight,
  goW: $('go').offsetWidth, goH: $('go').offsetHeight,
}));

test('particle button: canvas around the button, idle sparks from its bottom edge, a burst from its centre', () => withStudio({ init: recordSparks }, async (page) => {
  const c = await canvasInfo(page);
  assert.ok(c.first);
  assert.deepEqual([c.cw, c.ch], [c.goW + 60, c.goH + 80]);
  // Sparks born while the studio was still hidden (a canvas of no size) may still be rising; a spark drawn in
  // its first frame sits 0.25 to 0.8 px above the line 4 px over the button's bottom edge.
  const fresh = () => page.evaluate((ch) => window.sparks.filter(([, y]) => y >= ch - 44 - 0.8 && y <= ch - 44 - 0.25), c.ch);
  await page.evaluate(() => { window.sparks.length = 0; });
  await page.waitForFunction((ch) => window.sparks.some(([, y]) => y >= ch - 44 - 0.8 && y <= ch - 44 - 0.25), c.ch);
  for (const [x, , r] of await fresh()) {
    assert.ok(x >= 30 - 0.2 && x <= c.cw - 30 + 0.2, `x ${x}`);
    assert.ok(r >= 0.6 && r <= 1.8, `radius ${r}`);
  }
  await page.evaluate(() => { window.sparks.length = 0; $('go').click(); });
  await frames(page, 1);
  const near = await page.evaluate(({ cw, ch }) => window.sparks.filter(([sx, sy, sr]) =>
    Math.hypot(sx - cw / 2, sy - ch / 2) <= 6.1 && sr >= 1 && sr <= 2.8).length, c);
  assert.ok(near >= 40, `${near} burst sparks next to the centre`);
}));

test('particle button with reduced motion: a canvas but no sparks, also after a click', () => withStudio({ init: recordSparks, reducedMotion: true }, async (page) => {
  assert.ok((await canvasInfo(page)).first);
  await page.click('#go');
  await frames(page, 20);
  assert.deepEqual(await page.evaluate(() => window.sparks), []);
}));

test('particle canvas backing store is capped at twice its CSS size', async () => {
  for (const [dpr, factor] of [[1, 1], [2, 2], [3, 2]]) {
    await withStudio({ dpr }, async (page) => {
      const info = await canvasInfo(page);
      assert.deepEqual([info.w, info.h], [Math.round(info.cw * factor), Math.round(info.ch * factor)], `device pixel ratio ${dpr}`);
    });
  }
});

test('the hidden attribute beats every display rule', () => withStudio({}, async (page) => {
  const shown = await page.evaluate(() => {
    for (const cls of ['row', 'seg', 'btn', 'magic', 'keys', 'krow', 'drop']) {
      const e = document.createElement('div');
      e.className = cls; e.hidden = true; e.id = 'probe-' + cls;
      document.body.append(e);
    }
    return [...document.querySelectorAll('[hidden]')].filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.id);
  });
  assert.deepEqual(shown, []);
}));

test('narrow windows: one column at 820 px, footer notice on its own line at 480 px', async () => {
  const layout = (page) => page.evaluate(() => {
    const [a, b] = [...document.querySelectorAll('.card')].map((c) => c.getBoundingClientRect());
    const spans = [...document.querySelectorAll('.f span')].map((s) => s.getBoundingClientRect());
    return { stacked: b.top >= a.bottom, sideBySide: b.left >= a.right, noticeOwnLine: spans[1].top >= spans[0].bottom,
      bodyPadding: getComputedStyle(document.querySelector('.body')).paddingLeft };
  });
  const cases = [
    [1440, { stacked: false, sideBySide: true, noticeOwnLine: false, bodyPadding: '22px' }],
    [820, { stacked: true, sideBySide: false, noticeOwnLine: false, bodyPadding: '22px' }],
    [480, { stacked: true, sideBySide: false, noticeOwnLine: true, bodyPadding: '14px' }],
  ];
  for (const [width, want] of cases) {
    await withStudio({ viewport: { width, height: 900 } }, async (page) => assert.deepEqual(await layout(page), want, `${width} px`));
  }
});

test('screenshots at 1440 × 900: studio screen and setup screen', async () => {
  fs.mkdirSync(shots, { recursive: true });
  const keys = [FAL, rec('k2', 'openai', 'sk-proj-abcdefghijklmnop', 'Firma'), rec('k3', 'elevenlabs', 'sk_0123456789abcdef', 'Musik')];
  await withStudio({ keys }, async (page) => {
    await page.fill('#prompt', 'Ein Fuchs mit lila Kopfhörern sitzt als DJ in einem Club, Neonlicht, filmisch');
    await page.screenshot({ path: path.join(shots, 'studio-1440x900.png') });
  });
  await withStudio({ keys: [] }, async (page) => {
    await page.waitForSelector('#setup .kform');
    await page.screenshot({ path: path.join(shots, 'setup-1440x900.png') });
  });
});
