// Opens the studio page with a given key store, in a page whose every outside request is faked or refused
// (see browser.mjs: `requests` records all of them, so tests can see where each key went).
import { newPage } from './browser.mjs';

export const STUDIO = '/pemblo-velmora/index.html';

// A key record in the store's own format.
export const rec = (id, p, key, label = p) => ({ id, p, key, label });

// `keys`: records stored as JSON; `store`: the item's raw text instead (null or absent: no item).
// The store is seeded once per tab, so the page's own changes survive a reload.
// `clock` installs Playwright's fake clock, `reducedMotion` asks for reduced motion, `dpr` pretends a
// device pixel ratio, `init` is a function run in the page; all before the page's scripts run.
export async function openStudio(browser, origin, { keys, store, fakes, viewport, clock, reducedMotion, dpr, init } = {}) {
  const opened = await newPage(browser, { fakes, viewport });
  const { context, page } = opened;
  const text = keys ? JSON.stringify(keys) : store ?? null;
  await context.addInitScript((item) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    if (item !== null) localStorage.setItem('zq-api-keys', item);
  }, text);
  if (dpr) await context.addInitScript((ratio) => Object.defineProperty(window, 'devicePixelRatio', { get: () => ratio }), dpr);
  if (init) await context.addInitScript(init);
  if (reducedMotion) await page.emulateMedia({ reducedMotion: 'reduce' });
  if (clock) await page.clock.install();
  await page.goto(origin + STUDIO);
  return opened;
}

// The key store's item as the page holds it now: parsed JSON, or the raw text when it is not JSON.
export function storedItem(page) {
  return page.evaluate(() => {
    const t = localStorage.getItem('zq-api-keys');
    try { return JSON.parse(t); } catch { return t; }
  });
}
