// The zoom pill: level measurement with its tie rule, the hide timer, and when it stays out of the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startServer } from './lib/server.mjs';
import { launchBrowser, newPage } from './lib/browser.mjs';

const page = (head = '') =>
  `<!doctype html><html lang="de"${head}><head><meta charset="utf-8"><title>Zoom</title></head>` +
  '<body><p>Inhalt</p><script src="/assets/zq-zoomhud.js" defer></script></body></html>';
const fixtures = {
  '/plain.html': page(),
  '/zoomed-root.html': page(' style="zoom:2"'),
  '/twice.html': page().replace('</body>', '<script src="/assets/zq-zoomhud.js" defer></script></body>'),
};

// The window and viewport widths are made settable, so a test can stand for any browser zoom;
// `fine` false stands for a touch-only device.
function fakeWindow({ fine = true } = {}) {
  const real = {
    outer: Object.getOwnPropertyDescriptor(window, 'outerWidth').get,
    inner: Object.getOwnPropertyDescriptor(window, 'innerWidth').get,
  };
  window.__width = {};
  Object.defineProperty(window, 'outerWidth', { configurable: true, get() { return window.__width.outer ?? real.outer.call(window); } });
  Object.defineProperty(window, 'innerWidth', { configurable: true, get() { return window.__width.inner ?? real.inner.call(window); } });
  if (!fine) {
    const original = window.matchMedia.bind(window);
    window.matchMedia = (q) => (/pointer\s*:\s*fine/.test(q) ? { ...original(q), matches: false } : original(q));
  }
}

let server, browser;
before(async () => {
  const routes = Object.fromEntries(Object.entries(fixtures).map(([path, html]) => [path, (req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(html);
  }]));
  server = await startServer({ routes });
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const CLOCK_START = Date.UTC(2026, 0, 1);

async function open(path, { viewport, fine, clock = false } = {}) {
  const opened = await newPage(browser, viewport ? { viewport } : {});
  await opened.context.addInitScript(fakeWindow, { fine });
  if (clock) await opened.page.clock.install({ time: CLOCK_START });
  await opened.page.goto(server.origin + path);
  await opened.page.waitForLoadState('load');
  // From here on the page's time moves only when the test says so.
  if (clock) await opened.page.clock.pauseAt(CLOCK_START + 60_000);
  return opened;
}

// Makes the page see a window `ratio` percent as wide as its viewport and fires a resize.
const zoomTo = (page, ratio) => page.evaluate((r) => {
  window.__width.inner = 1000;
  window.__width.outer = 1000 * r / 100;
  dispatchEvent(new Event('resize'));
}, ratio);

const pill = (page) => page.evaluate(() => {
  const el = document.getElementById('zq-zoomhud');
  return el && {
    count: document.querySelectorAll('.zq-zoomhud').length,
    on: el.classList.contains('on'),
    level: el.querySelector('span').textContent,
    word: el.querySelector('small').textContent,
  };
});

test('the nearest level wins, ties keep 100 or else the smaller level', async () => {
  const { context, page, errors } = await open('/plain.html');
  const cases = [
    [100.4, '100 %', 'Standard'], [105, '100 %', 'Standard'], [95, '100 %', 'Standard'],
    [112.5, '110 %', 'größer'], [65, '63 %', 'kleiner'], [64.9, '63 %', 'kleiner'], [65.1, '67 %', 'kleiner'],
    [29, '25 %', 'kleiner'], [29.5, '33 %', 'kleiner'], [137.5, '125 %', 'größer'],
    [5000, '500 %', 'größer'], [451, '500 %', 'größer'], [10, '25 %', 'kleiner'], [1, '25 %', 'kleiner'],
  ];
  for (const [ratio, level, word] of cases) {
    // Step away first so that every case is a change of level and gets shown.
    await zoomTo(page, level === '300 %' ? 200 : 300);
    await zoomTo(page, ratio);
    const shown = await pill(page);
    assert.deepEqual({ ratio, level: shown.level, word: shown.word, on: shown.on }, { ratio, level, word, on: true });
  }
  assert.deepEqual(errors, []);
  await context.close();
});

test('the pill builds its element once, hidden, and a second copy of the script adds nothing', async () => {
  const { context, page } = await open('/twice.html');
  const info = await page.evaluate(() => {
    const el = document.getElementById('zq-zoomhud');
    return {
      count: document.querySelectorAll('.zq-zoomhud').length,
      styles: [...document.head.querySelectorAll('style')].filter((s) => s.textContent.includes('.zq-zoomhud')).length,
      className: el.className, ariaLive: el.getAttribute('aria-live'), parentIsBody: el.parentNode === document.body,
      children: [...el.children].map((c) => c.tagName.toLowerCase()),
      opacity: getComputedStyle(el).opacity, position: getComputedStyle(el).position, zIndex: getComputedStyle(el).zIndex,
    };
  });
  assert.deepEqual(info, {
    count: 1, styles: 1, className: 'zq-zoomhud', ariaLive: 'polite', parentIsBody: true,
    children: ['i', 'span', 'small'], opacity: '0', position: 'fixed', zIndex: '100000',
  });
  await context.close();
});

test('a zoomed root gives the pill the inverse zoom so it keeps its size', async () => {
  const { context, page } = await open('/zoomed-root.html');
  assert.equal(await page.evaluate(() => document.getElementById('zq-zoomhud').style.zoom), '0.5');
  await context.close();
});

test('the pill hides 1.8 s after the last change of level', async () => {
  const { context, page } = await open('/plain.html', { clock: true });
  assert.equal((await pill(page)).on, false, 'nothing is shown at start');

  await zoomTo(page, 110);
  await page.clock.runFor(1000);
  await zoomTo(page, 125);
  await page.clock.runFor(1799);
  assert.deepEqual(await pill(page).then(({ on, level }) => ({ on, level })), { on: true, level: '125 %' });
  await page.clock.runFor(1);
  assert.equal((await pill(page)).on, false);

  // A resize that keeps the level shows nothing and leaves the running timer alone.
  await zoomTo(page, 150);
  await page.clock.runFor(1000);
  await zoomTo(page, 151);
  await page.clock.runFor(800);
  assert.equal((await pill(page)).on, false);
  await context.close();
});

test('no pill ever on a narrow viewport or without a fine pointer', async () => {
  const setups = [
    { name: '900 px wide', viewport: { width: 900, height: 700 } },
    { name: 'touch only', fine: false },
  ];
  for (const { name, viewport, fine } of setups) {
    const { context, page } = await open('/plain.html', { viewport, fine });
    if (viewport) await page.setViewportSize({ width: 1440, height: 900 });
    await zoomTo(page, 200);
    const left = await page.evaluate(() => ({
      element: document.querySelector('.zq-zoomhud') !== null,
      style: [...document.querySelectorAll('style')].some((s) => s.textContent.includes('zq-zoomhud')),
    }));
    assert.deepEqual(left, { element: false, style: false }, name);
    await context.close();
  }
});
