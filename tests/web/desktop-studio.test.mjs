// The desktop restyle on the real studio page, served from dist/ as the app serves it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { distDir } from './lib/server.mjs';
import { setUp, VERSION } from './fixtures/desktop/harness.mjs';

let env;
before(async () => { env = await setUp({ root: distDir }); });
after(async () => { await env.close(); });

test('studio page in the window: frame, chip, footer, hints and word mark', async () => {
  const { page, context, errors } = await env.open('pemblo-velmora/index.html');
  await page.waitForSelector('#setup:not([hidden]) .hint');
  const got = await page.evaluate(() => {
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    const texts = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent);
    return {
      back: cs('.back').display,
      dots: cs('.tb .l').display,
      win: [cs('.win').borderTopLeftRadius, cs('.win').boxShadow,
        document.querySelector('.win').getBoundingClientRect().width === document.documentElement.clientWidth],
      chip: document.querySelector('.tb .chip.b').textContent,
      footer: texts('.f span')[0],
      setupNote: texts('#setup .hint').some((t) => t.includes('Er bleibt nur auf diesem PC gespeichert')),
      closingHint: texts('#app .hint').some((t) => t.startsWith('Erzeugt wird direkt bei fal.ai')),
      logo: document.querySelector('.tb .zql .mark').getAttribute('src'),
      footerLogo: Boolean(document.querySelector('.f .zql')),
    };
  });
  assert.deepEqual(got, {
    back: 'none',
    dots: 'none',
    win: ['0px', 'none', true],
    chip: `Linux · ${VERSION}`,
    footer: `Version ${VERSION} · Linux`,
    setupNote: true,
    closingHint: true,
    logo: '../assets/logo-mark-white.png',
    footerLogo: false,
  });
  assert.deepEqual(errors, []);
  await context.close();
});
