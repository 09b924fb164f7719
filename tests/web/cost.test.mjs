// Cost line, exchange-rate line, live fal prices and the confirmation dialog, with the rate service, fal's
// pricing service and the price list faked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, json } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, choose, KEY } from './lib/generation.mjs';

let browser, server;
before(async () => { browser = await launchBrowser(); server = await startServer(); });
after(async () => { await browser.close(); await server.close(); });

const FX = 'https://api.frankfurter.dev/v1/latest?from=USD&to=EUR';
const PRICING = 'https://api.fal.ai/v1/models/pricing?**';
const costLine = (page) => page.$eval('#cost', (e) => e.textContent);
const fxLine = (page) => page.$eval('#fx', (e) => e.textContent);
const settled = (page) => page.waitForFunction(() => PRICE.list !== null);
// Rates and prices from outside, as JSON text. Taken: a number or a decimal text above 0, as the number it reads
// as. Refused: anything else (1e400 reads as Infinity; "0x10" is 16 only to script syntax, no decimal amount).
const TAKEN = [['0.8612', 0.8612], ['"0.8612"', 0.8612], ['"0.004"', 0.004], ['" 0.5\\n"', 0.5], ['"1e-3"', 0.001],
  ['"+.25"', 0.25], ['"2."', 2]];
const REFUSED = ['null', 'true', '""', '" "', '[]', '{}', '"abc"', '"0,8612"', '0', '"0"', '-0.8612', '"-0.8612"', '1e400',
  '"1e400"', '"Infinity"', '[0.8612]', '["0.8612"]', '"0x10"', '"0b1"', '"0.8612 EUR"'];

test('before the loads settle: fall-back price of the model and the estimated rate', async () => {
  const never = () => {};
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.openai] });
  await context.route('**/assets/pemblo-prices.json', never);
  await page.reload();
  await page.waitForSelector('#app:not([hidden])');
  assert.equal(await costLine(page), 'Kosten: ca. 0,003 € (0,003 $) pro Auftrag');
  assert.equal(await fxLine(page), 'Kurs geschätzt: 1 $ ≈ 0,86 € · Preisliste vom 17.10.2026');
  await choose(page, { ar: '1:1', n: '4' });
  // The fall-back list has no fal prices: 0.003 × n, not per megapixel.
  assert.equal(await costLine(page), 'Kosten: ca. 0,010 € (0,012 $) pro Auftrag');
  await context.close();
});

test('cost rules per model with the price list, at the estimated rate', async () => {
  // An OpenAI key only, so no live fal price interferes.
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.openai] });
  await settled(page);
  const cases = [
    [{ model: 'flux-schnell', ar: '16:9', n: '1' }, 'ca. 0,003 € (0,003 $)', 'Bild erzeugen'],
    [{ model: 'flux-schnell', ar: '1:1', n: '4' }, 'ca. 0,021 € (0,024 $)', '4 Bilder erzeugen'],
    [{ model: 'flux-dev', ar: '1:1', n: '2' }, 'ca. 0,086 € (0,10 $)', '2 Bilder erzeugen'],
    [{ model: 'flux-pro', ar: '4:5', n: '1' }, 'ca. 0,034 € (0,040 $)', 'Bild erzeugen'],
    [{ model: 'flux-pro', ar: '1:1', n: '1' }, 'ca. 0,069 € (0,080 $)', 'Bild erzeugen'],
    [{ model: 'flux-ultra', ar: '9:16', n: '2' }, 'ca. 0,10 € (0,12 $)', '2 Bilder erzeugen'],
    [{ model: 'flux-ultra', ar: '1:1', n: '2' }, 'ca. 0,10 € (0,12 $)', '2 Bilder erzeugen'],
    [{ model: 'recraft', n: '1' }, 'ca. 0,034 € (0,040 $)', 'Bild erzeugen'],
    [{ model: 'recraft', n: '4' }, 'ca. 0,14 € (0,16 $)', '4 Bilder erzeugen'],
    [{ model: 'ideogram', n: '4' }, 'ca. 0,28 € (0,32 $)', '4 Bilder erzeugen'],
    [{ model: 'gpt-image', n: '4' }, 'ca. 0,58 € (0,68 $)', '4 Bilder erzeugen'],
    [{ model: 'nano-banana', n: '2' }, 'ca. 0,067 € (0,078 $)', '2 Bilder erzeugen'],
    [{ model: 'imagen4', n: '1' }, 'ca. 0,034 € (0,040 $)', 'Bild erzeugen'],
    [{ kind: 'video', model: 'kling', dur: '10' }, 'ca. 0,60 € (0,70 $)', 'Video erzeugen'],
    [{ model: 'kling', dur: '5' }, 'ca. 0,30 € (0,35 $)', 'Video erzeugen'],
    [{ model: 'minimax', dur: '10' }, 'ca. 0,43 € (0,50 $)', 'Video erzeugen'],
    [{ model: 'luma' }, 'ca. 0,43 € (0,50 $)', 'Video erzeugen'],
  ];
  for (const [form, amount, label] of cases) {
    await choose(page, form);
    assert.equal(await costLine(page), `Kosten: ${amount} pro Auftrag`, JSON.stringify(form));
    assert.equal(await page.textContent('#go'), label, JSON.stringify(form));
  }
  await context.close();
});

test('a start image prices the image-to-video endpoint', async () => {
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.openai] });
  await settled(page);
  await page.evaluate(() => { PRICE.list.fal['fal-ai/kling-video/v2.5-turbo/pro/image-to-video'].price = 0.5; });
  await choose(page, { kind: 'video', dur: '5' });
  assert.equal(await costLine(page), 'Kosten: ca. 0,30 € (0,35 $) pro Auftrag');
  await page.setInputFiles('#startImg', { name: 's.png', mimeType: 'image/png', buffer: Buffer.from('x') });
  await page.waitForSelector('#clrImg:not([hidden])');
  assert.equal(await costLine(page), 'Kosten: ca. 0,43 € (0,50 $) pro Auftrag');
  await page.click('#clrImg');
  assert.equal(await costLine(page), 'Kosten: ca. 0,30 € (0,35 $) pro Auftrag');
  await context.close();
});

test('exchange rate: a number or a decimal text above 0 is the live rate with its date; anything else keeps 0.86', async () => {
  const rate = (raw) => (route) => json(route, 200, `{"amount":1.0,"base":"USD","date":"2026-10-16","rates":{"EUR":${raw}}}`);
  const live = [0.8612, '1 $ = 0,861 € (EZB, 16.10.2026) · Preisliste vom 17.10.2026', 'Kosten: ca. 0,59 € (0,68 $) pro Auftrag'];
  const estimated = [0.86, 'Kurs geschätzt: 1 $ ≈ 0,86 € · Preisliste vom 17.10.2026', 'Kosten: ca. 0,58 € (0,68 $) pro Auftrag'];
  const rows = [
    ['EUR 0.8612', rate('0.8612'), live],
    ['EUR "0.8612"', rate('"0.8612"'), live],
    ['down', (route) => route.fulfill({ status: 500, body: '<html>down</html>' }), estimated],
    ['no rates', (route) => json(route, 200, { rates: {} }), estimated],
    ['null', (route) => json(route, 200, 'null'), estimated],
    ...['null', 'true', '""', '[]', '{}', '"abc"', '"0,8612"', '0', '-0.8612', '1e400'].map((raw) => ['EUR ' + raw, rate(raw), estimated]),
  ];
  for (const [name, reply, [fx, line, cost]] of rows) {
    const studio = await openStudio(browser, server.origin, { keys: [KEY.openai], fakes: { [FX]: reply } });
    await studio.page.evaluate(() => priceReady);
    await choose(studio.page, { model: 'gpt-image', n: '4' });
    // The rate is kept as a number, whatever form it came in.
    assert.deepEqual([await studio.page.evaluate(() => PRICE.fx), await fxLine(studio.page), await costLine(studio.page),
      await studio.page.textContent('#go')], [fx, line, cost, '4 Bilder erzeugen'], name);
    assert.deepEqual(studio.errors, [], name);
    assert.ok(studio.requests.some((r) => r.url === FX && r.method === 'GET'), name);
    await studio.context.close();
  }
});

test('a price list that is not JSON gives the fall-back list: fal models at their own price', async () => {
  const { page, context } = await openStudio(browser, server.origin, {
    keys: [KEY.openai],
    fakes: { '**/assets/pemblo-prices.json': (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '<html></html>' }) },
  });
  await settled(page);
  assert.equal(await page.evaluate(() => P$() === PRICE_FALLBACK), true);
  await choose(page, { ar: '1:1', n: '4' });
  assert.equal(await costLine(page), 'Kosten: ca. 0,010 € (0,012 $) pro Auftrag');
  await choose(page, { model: 'gpt-image' });
  assert.equal(await costLine(page), 'Kosten: ca. 0,58 € (0,68 $) pro Auftrag');
  await context.close();
});

test('live fal prices: asked once per endpoint with the fal key, marked live, the first item when none matches', async () => {
  const asked = [];
  const { page, context } = await openStudio(browser, server.origin, {
    keys: [KEY.fal],
    fakes: {
      [PRICING]: (route, req) => {
        const ep = new URL(req.url()).searchParams.get('endpoint_id');
        asked.push({ ep, auth: req.headers().authorization });
        if (ep === 'fal-ai/flux/dev') return json(route, 401, { detail: 'No user found for Key ID and Secret' });
        if (ep === 'fal-ai/recraft-v3') {
          return json(route, 200, { prices: [{ endpoint_id: 'fal-ai/other', unit_price: 0.05, unit: 'image', currency: 'USD' }] });
        }
        return json(route, 200, { prices: [{ endpoint_id: ep, unit_price: 0.01, unit: 'megapixels', currency: 'USD' }], next_cursor: null, has_more: false });
      },
    },
  });
  await settled(page);
  await page.waitForFunction(() => document.getElementById('cost').textContent.includes('Livepreis'));
  await choose(page, { ar: '1:1', n: '2' });
  assert.equal(await costLine(page), 'Kosten: ca. 0,034 € (0,040 $) · Livepreis pro Auftrag');
  await choose(page, { model: 'flux-dev' });
  await page.waitForFunction(() => PRICE.fal['fal-ai/flux/dev'] === null && !document.getElementById('cost').textContent.includes('Livepreis'));
  assert.equal(await costLine(page), 'Kosten: ca. 0,086 € (0,10 $) pro Auftrag');
  await choose(page, { model: 'recraft' });
  await page.waitForFunction(() => document.getElementById('cost').textContent.includes('Livepreis'));
  assert.equal(await costLine(page), 'Kosten: ca. 0,086 € (0,10 $) · Livepreis pro Auftrag');
  // Back and forth: no endpoint is asked twice.
  for (const model of ['flux-schnell', 'flux-dev', 'recraft', 'flux-dev']) await choose(page, { model });
  await page.waitForTimeout(200);
  assert.deepEqual(asked.map((a) => a.ep).sort(), ['fal-ai/flux/dev', 'fal-ai/flux/schnell', 'fal-ai/recraft-v3']);
  assert.ok(asked.every((a) => a.auth === 'Key ' + KEY.fal.key));
  await context.close();
});

test('live and listed prices: a number or a decimal text above 0 is that price, anything else leaves the model\'s own', async () => {
  const { page, context } = await openStudio(browser, server.origin, {
    keys: [KEY.fal],
    fakes: {
      [PRICING]: (route, req) => {
        const ep = new URL(req.url()).searchParams.get('endpoint_id');
        const raw = ep === 'fal-ai/flux/schnell' ? '"0.004"' : ep.startsWith('raw/') ? ep.slice(4) : null;
        if (!raw) return json(route, 404, { detail: 'Not found' });
        return json(route, 200, `{"prices":[{"endpoint_id":${JSON.stringify(ep)},"unit_price":${raw},"unit":"image"}]}`);
      },
    },
  });
  await settled(page);
  // FLUX.1 schnell at 16:9, one image: the price sent as text is the live price.
  await page.waitForFunction(() => document.getElementById('cost').textContent.includes('Livepreis'));
  assert.equal(await costLine(page), 'Kosten: ca. 0,003 € (0,004 $) · Livepreis pro Auftrag');
  assert.deepEqual(await page.evaluate(() => PRICE.fal['fal-ai/flux/schnell']), { price: 0.004, unit: 'image', live: true });

  const rows = [...TAKEN, ...REFUSED.map((raw) => [raw, null])];
  const got = await page.evaluate(async ({ raws, key }) => {
    const model = (id) => M.find((m) => m.id === id);
    const usd = (c) => (c ? c.usd : null);
    const out = [];
    for (const raw of raws) {
      const live = await falLive('raw/' + raw, key);
      const value = JSON.parse(raw);
      PRICE.list = {
        fal: { ep: { price: value, unit: 'image' }, clip: { price: value, unit: '5s', extra_per_second: 0.07 },
          extra: { price: 0.35, unit: '5s', extra_per_second: value } },
        openai: { 'gpt-image-1': value }, google: { 'nano-banana': value, imagen4: value },
      };
      out.push([live, falCost('ep', { n: 2 }), usd(falCost('clip', { sec: 10 })), usd(falCost('extra', { sec: 10 })),
        ...['gpt-image', 'nano-banana', 'imagen4'].map((id) => costOf(model(id), { n: 2 }).usd)]);
    }
    return out;
  }, { raws: rows.map(([raw]) => raw), key: KEY.fal.key });
  rows.forEach(([raw, v], k) => {
    // Taken, the price enters every rule as a number; refused, the list's own, the model's own or nothing.
    const want = v
      ? [{ price: v, unit: 'image', live: true }, { usd: v * 2, live: false }, v + 5 * 0.07, 0.35 + 5 * v, v * 2, v * 2, v * 2]
      : [null, null, null, 0.35, 0.34, 0.078, 0.08];
    assert.deepEqual(got[k], want, raw);
  });
  await context.close();
});

test('a text counts as a price exactly when the platform reads it as a decimal number above 0', async () => {
  const { page, context } = await openStudio(browser, server.origin, { keys: [] });
  const wrong = await page.evaluate(() => {
    const parts = ['', ' ', '\n', '\u00a0', '\ufeff', '+', '-', '0', '1', '7', '.', '.', 'e', 'E', 'x', 'b', 'o', ',', '_',
      'a', 'Infinity', '0x', '1e400'];
    let seed = 1;
    const next = () => { seed = (seed * 48271) % 2147483647; return seed; };
    const texts = [];
    for (let k = 0; k < 20000; k++) {
      let t = '';
      for (let len = next() % 7; len > 0; len--) t += parts[next() % parts.length];
      texts.push(t);
    }
    // What Number() reads, less the integer literals in base 16, 8 and 2 that only script syntax knows.
    const expected = (t) => {
      const x = Number(t);
      return !/^\s*0[xob]/i.test(t) && Number.isFinite(x) && x > 0 ? x : null;
    };
    return texts.filter((t) => !Object.is(amountOf(t), expected(t))).slice(0, 5);
  });
  assert.deepEqual(wrong, []);
  await context.close();
});

test('fal unit rules for the units a live price may name', async () => {
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.openai] });
  const cases = [
    // unit, quantities, dollars for price 0.1
    ['megapixel', { n: 2, mp: 1.048576 }, 0.4],
    ['MP', { n: 1, mp: 4 }, 0.4],
    ['per 1mp', { n: 3, mp: 0.589824 }, 0.3],
    ['5s', { sec: 10 }, 0.1 + 5 * 0.02],
    ['5s', { sec: 5 }, 0.1],
    ['seconds', { sec: 6, n: 4 }, 0.6],
    ['video', { n: 4 }, 0.1],
    ['generation', { n: 4 }, 0.1],
    ['per request', { n: 4 }, 0.1],
    ['5 s clip', { n: 4 }, 0.1],
    ['image', { n: 4 }, 0.4],
    ['', { n: 3 }, 0.3],
  ];
  const got = await page.evaluate((list) => list.map(([unit, q]) => {
    PRICE.fal.ep = { price: 0.1, unit, live: true };
    PRICE.fal.ep.extra_per_second = 0.02; // a live record never has one; only the list's 5s entry does
    const live = falCost('ep', q);
    delete PRICE.fal.ep;
    PRICE.list = { fal: { ep: { price: 0.1, unit, extra_per_second: 0.02 } } };
    const listed = falCost('ep', q);
    return [live, listed];
  }), cases);
  cases.forEach(([unit, , usd], k) => {
    assert.ok(Math.abs(got[k][0].usd - usd) < 1e-9 && got[k][0].live === true, `${unit}: ${JSON.stringify(got[k])}`);
    assert.ok(Math.abs(got[k][1].usd - usd) < 1e-9 && got[k][1].live === false, `${unit}: ${JSON.stringify(got[k])}`);
  });
  assert.equal(await page.evaluate(() => falCost('fal-ai/unknown', {})), null);
  await context.close();
});

test('money: three decimals below 0.1, two otherwise, decimal comma', async () => {
  const { page, context } = await openStudio(browser, server.origin, { keys: [] });
  const got = await page.evaluate(() => [0.0999, 0.1, 0.003, 0.0996, 12.5, 0].map(money));
  assert.deepEqual(got, ['0,100', '0,10', '0,003', '0,100', '12,50', '0,000']);
  await context.close();
});

test('confirmation dialog: texts, focus, Enter, Escape, backdrop and clicks inside the box', async () => {
  const { page, context } = await openStudio(browser, server.origin, { keys: [KEY.openai] });
  await settled(page);
  const ask = (args) => page.evaluate((a) => { window.answer = undefined; confirmCost(a).then((v) => { window.answer = v; }); }, args);
  const answer = () => page.waitForFunction(() => window.answer !== undefined && { value: window.answer })
    .then((h) => h.jsonValue()).then((r) => r.value);

  await ask({ what: 'FLUX.1 dev · 2 Bilder · 16:9 <b>', usd: 0.1, live: true, prov: 'fal' });
  const box = await page.$eval('.cmodal', (m) => ({
    role: m.getAttribute('role'), modal: m.getAttribute('aria-modal'),
    parts: [...m.querySelector('.cbox').children].map((c) => [c.tagName, c.className, c.textContent]),
  }));
  assert.equal(box.role, 'dialog');
  assert.equal(box.modal, 'true');
  assert.deepEqual(box.parts, [
    ['H3', '', 'Sind Sie sicher?'],
    ['P', 'cwhat', 'FLUX.1 dev · 2 Bilder · 16:9 <b>'],
    ['DIV', 'camt', 'ca. 0,086 €'],
    ['P', 'hint', '0,10 $ · wird von deinem fal.ai-Konto abgebucht · Livepreis vom Dienst'],
    ['DIV', 'row', 'AbbrechenJa, generieren'],
  ]);
  await page.waitForFunction(() => document.activeElement && document.activeElement.textContent === 'Ja, generieren');
  await page.keyboard.press('Enter');
  assert.equal(await answer(), true);
  assert.equal(await page.$$eval('.cmodal', (l) => l.length), 0);

  await ask({ what: 'x', usd: 1, live: false, prov: 'google' });
  await page.click('.cwhat');
  await page.click('.camt');
  assert.equal(await page.$$eval('.cmodal', (l) => l.length), 1);
  await page.click('.cmodal .cno');
  assert.equal(await answer(), false);

  await ask({ what: 'x', usd: 0.68, live: false, prov: 'openai' });
  assert.equal(await page.textContent('.cmodal .hint'), '0,68 $ · wird von deinem OpenAI-Konto abgebucht');
  await page.keyboard.press('Escape');
  assert.equal(await answer(), false);

  await ask({ what: 'x', usd: 1, live: false, prov: 'google' });
  await page.mouse.click(5, 5);
  assert.equal(await answer(), false);

  await ask({ what: 'x', usd: 1, live: false, prov: 'google' });
  await page.click('.cmodal .cyes');
  assert.equal(await answer(), true);
  await context.close();
});
