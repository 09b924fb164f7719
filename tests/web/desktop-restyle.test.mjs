// The desktop restyle: style sheet, edition chip, window chrome removal, logo flip, timers, single playing medium,
// and the page's way to opt out of it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, OPEN_URL, MAKER_SITE, VERSION } from './fixtures/desktop/harness.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env.close(); });

const tick = (page) => page.evaluate(() => new Promise((ok) => setTimeout(ok)));

test('studio page: imitation window removed, chip and texts rewritten, word mark flips', async () => {
  const { page, context, errors } = await env.open('studio.html');
  const got = await page.evaluate(() => {
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    const win = document.querySelector('.win');
    return {
      back: cs('.back').display,
      dots: cs('.tb .l').display,
      dotsInline: document.querySelector('.tb .l').style.getPropertyPriority('display'),
      win: { radius: cs('.win').borderTopLeftRadius, shadow: cs('.win').boxShadow, display: cs('.win').display,
        width: win.getBoundingClientRect().width, height: win.getBoundingClientRect().height },
      viewport: { width: document.documentElement.clientWidth, height: innerHeight },
      bodyGrows: cs('.win>.body').flexGrow,
      body: { background: cs('body').backgroundColor, image: cs('body').backgroundImage, padding: cs('body').padding },
      chip: document.querySelector('.chip.b').textContent,
      footer: document.getElementById('version').textContent,
      closing: document.getElementById('closing').textContent.slice(0, 20),
    };
  });
  assert.deepEqual(got, {
    back: 'none',
    dots: 'none',
    dotsInline: 'important',
    win: { radius: '0px', shadow: 'none', display: 'flex', width: got.viewport.width, height: got.viewport.height },
    viewport: got.viewport,
    bodyGrows: '1',
    body: { background: 'rgb(28, 28, 30)', image: 'none', padding: '0px' },
    chip: `Linux · ${VERSION}`,
    footer: `Version ${VERSION} · Linux`,
    closing: 'Erzeugt wird direkt ',
  });

  // Texts the studio shows later are rewritten as they appear.
  const later = await page.evaluate(async () => {
    say(document.getElementById('msg'), 'Keine Verbindung zum Dienst (Internet oder Browser blockiert die Anfrage).', 'err');
    document.getElementById('setup').innerHTML = '<p class="hint">Deine Keys bleiben in diesem Browser.</p>';
    await new Promise((ok) => setTimeout(ok));
    return [document.getElementById('msg').textContent, document.getElementById('setup').textContent];
  });
  assert.deepEqual(later, ['Keine Verbindung zum Dienst (bitte Internet prüfen).', 'Deine Keys bleiben auf diesem PC.']);

  const logo = await page.evaluate(() => {
    const wrap = document.querySelector('.tb .zql');
    const [word, mark] = wrap.querySelectorAll(':scope > .flip > img');
    const footerLogo = document.querySelector('.f img');
    return {
      zqlCount: document.querySelectorAll('.zql').length,
      word: { cls: word.className, src: word.getAttribute('src'), height: word.style.height, alt: word.alt },
      mark: { cls: mark.className, src: mark.getAttribute('src'), height: mark.style.height, alt: mark.alt },
      footer: { cls: footerLogo.className, wrapped: Boolean(footerLogo.closest('.zql')) },
    };
  });
  assert.deepEqual(logo, {
    zqlCount: 1,
    word: { cls: 'face word', src: 'assets/logo-word-white.svg', height: '14px', alt: 'Halvorine' },
    mark: { cls: 'face mark', src: 'assets/logo-mark-white.svg', height: '10.08px', alt: '' },
    footer: { cls: '', wrapped: false },
  });

  await page.hover('.zql');
  assert.equal(await page.getAttribute('.zql', 'class'), 'zql zq-spin');
  await page.mouse.move(700, 600);
  assert.equal(await page.getAttribute('.zql', 'class'), 'zql zq-unspin');
  await page.mouse.move(700, 650);
  assert.equal(await page.getAttribute('.zql', 'class'), 'zql zq-unspin', 'leaving again changes nothing');

  await page.click('.zql');
  assert.deepEqual(await page.evaluate(() => [window.__calls, window.pageClicks]),
    [[{ cmd: OPEN_URL, args: { url: MAKER_SITE } }], 0]);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the style sheet holds its rules and keyframes in order', async () => {
  const { page, context } = await env.open('blank.html');
  const rules = await page.evaluate(() => {
    const sheet = [...document.styleSheets].find((s) => s.ownerNode.textContent.includes('zqspin'));
    return [...sheet.cssRules].map((r) => r.selectorText || '@' + r.name);
  });
  assert.deepEqual(rules, [
    '.back, .zq-back, .zq-wa', 'body', '.win', '.tb .l', '.win', '.win > .body', '.zql', '.zql .flip', '.zql .face',
    '.zql .face.mark', '.zql.zq-spin .flip', '.zql.zq-spin .word', '.zql.zq-spin .mark', '.zql.zq-unspin .flip',
    '.zql.zq-unspin .word', '.zql.zq-unspin .mark',
    '@zqspin', '@zqspinBack', '@zqhideA', '@zqshowA', '@zqhideB', '@zqshowB',
  ]);
  await context.close();
});

test('window chrome: small red dots hide their parent, wide framed ancestors are flattened', async () => {
  const { page, context } = await env.open('frame.html');
  const got = await page.evaluate(() => {
    const el = (id) => document.getElementById(id);
    const inline = (id, name) => [el(id).style.getPropertyValue(name), el(id).style.getPropertyPriority(name)];
    return {
      dots: inline('dots', 'display'),
      w16: getComputedStyle(el('w16')).display,
      w17: getComputedStyle(el('w17')).display,
      crowd: getComputedStyle(el('crowd')).display,
      frame: ['border-radius', 'box-shadow', 'max-width', 'width', 'margin'].map((n) => inline('frame', n)),
      frameWidth: el('frame').getBoundingClientRect().width,
      bodyWidth: document.body.clientWidth,
      bar: [getComputedStyle(el('bar')).borderTopLeftRadius, el('bar').getBoundingClientRect().width],
      body: ['padding', 'margin'].map((n) => [document.body.style.getPropertyValue(n),
        document.body.style.getPropertyPriority(n)]),
    };
  });
  assert.deepEqual(got, {
    dots: ['none', 'important'],
    w16: 'none',
    w17: 'block',
    crowd: 'block',
    frame: [['0px', 'important'], ['none', 'important'], ['none', 'important'], ['100%', 'important'], ['0px', 'important']],
    frameWidth: got.bodyWidth,
    bodyWidth: got.bodyWidth,
    bar: ['6px', 400],
    body: [['0px', 'important'], ['0px', 'important']],
  });
  await context.close();
});

test('a wide inline image near the top flips with the stock symbol mark', async () => {
  const { page, context } = await env.open('frame.html');
  // Until the images are decoded they have no size; one of the later set-ups then finds the logo.
  await page.waitForSelector('.zql .mark', { state: 'attached' });
  const got = await page.evaluate(() => ({
    square: document.getElementById('square').parentElement.className,
    wide: document.getElementById('wide').parentElement.className,
    mark: document.querySelector('.zql .mark').getAttribute('src'),
  }));
  assert.deepEqual(got, { square: '', wide: 'flip', mark: '/assets/logo-mark-white.png' });
  await context.close();
});

test('timers: logo flip at 800 and 2500 ms and 300 ms after a click, chrome again at 600 ms', async () => {
  const addLogo = (page) => page.evaluate(() => {
    document.body.insertAdjacentHTML('afterbegin', '<img src="assets/logo-word-white.svg" width="100" height="14">');
  });
  const flipped = (page) => page.evaluate(() => Boolean(document.querySelector('.zql')));

  for (const at of [800, 2500]) {
    const { page, context } = await env.open('blank.html', { clock: true });
    await page.clock.runFor(at === 800 ? 1 : 801);
    await addLogo(page);
    await page.clock.runFor(at === 800 ? 797 : 1697);
    assert.equal(await flipped(page), false, `not before ${at} ms`);
    await page.clock.runFor(2);
    assert.equal(await flipped(page), true, `at ${at} ms`);
    await context.close();
  }

  const { page, context } = await env.open('blank.html', { clock: true });
  await page.clock.runFor(2600);
  await addLogo(page);
  await page.click('#t');
  await page.clock.runFor(299);
  assert.equal(await flipped(page), false, 'not before 300 ms after the click');
  await page.clock.runFor(1);
  assert.equal(await flipped(page), true, '300 ms after the click');
  await context.close();

  const chromed = await env.open('blank.html', { clock: true });
  await chromed.page.evaluate(() => {
    document.body.insertAdjacentHTML('beforeend', '<div id="late"><i style="display:block;width:8px;height:8px;background:#ff5f57"></i></div>');
  });
  await chromed.page.clock.runFor(598);
  assert.equal(await chromed.page.evaluate(() => getComputedStyle(late).display), 'block');
  await chromed.page.clock.runFor(2);
  assert.equal(await chromed.page.evaluate(() => getComputedStyle(late).display), 'none');
  await chromed.context.close();
});

test('one medium plays at a time', async () => {
  const { page, context } = await env.open('media.html');
  const got = await page.evaluate(async () => {
    // One second of silence as WAV, playable by both audio and video elements.
    const rate = 8000;
    const wav = new DataView(new ArrayBuffer(44 + rate));
    const text = (at, s) => [...s].forEach((c, i) => wav.setUint8(at + i, c.charCodeAt(0)));
    text(0, 'RIFF'); wav.setUint32(4, 36 + rate, true); text(8, 'WAVEfmt '); wav.setUint32(16, 16, true);
    wav.setUint16(20, 1, true); wav.setUint16(22, 1, true); wav.setUint32(24, rate, true); wav.setUint32(28, rate, true);
    wav.setUint16(32, 1, true); wav.setUint16(34, 8, true); text(36, 'data'); wav.setUint32(40, rate, true);
    for (let i = 44; i < 44 + rate; i++) wav.setUint8(i, 128);
    const src = URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
    const media = ['v1', 'v2', 'a1'].map((id) => document.getElementById(id));
    const paused = () => media.map((m) => m.paused);
    for (const m of media) m.src = src;
    const steps = [];
    for (const m of [media[0], media[1], media[2], media[0]]) {
      await m.play();
      await new Promise((ok) => setTimeout(ok));
      steps.push(paused());
    }
    return steps;
  });
  assert.deepEqual(got, [
    [false, true, true],
    [true, false, true],
    [true, true, false],
    [false, true, true],
  ]);
  await context.close();
});

test('a page that opts out keeps its look and texts but still gets routing and the fetch bridge', async () => {
  const { page, context } = await env.open('canvas.html');
  const look = await page.evaluate(async () => {
    document.body.insertAdjacentHTML('beforeend', '<p id="later">Läuft im Browser.</p>');
    await new Promise((ok) => setTimeout(ok));
    return {
      sheets: [...document.querySelectorAll('style')].length,
      chip: document.querySelector('.chip.b').textContent,
      hint: document.getElementById('hint').textContent,
      later: document.getElementById('later').textContent,
    };
  });
  assert.deepEqual(look, { sheets: 0, chip: 'Webversion · 1.0', hint: 'Keys bleiben in diesem Browser.', later: 'Läuft im Browser.' });
  await page.click('#https');
  await page.evaluate(() => fetch('/api/ping').catch(() => {}));
  assert.deepEqual((await page.evaluate(() => window.__calls)).map((c) => [c.cmd, c.args.url]), [
    [OPEN_URL, 'https://example.com/'],
    ['bw_fetch', 'https://portal.example:8443/api/ping'],
  ]);
  await context.close();
});

test('runs once per document and leaves nothing global but its flag and the two replaced functions', async () => {
  const twice = await env.open('studio.html', { extraScripts: 1 });
  const once = await twice.page.evaluate(async () => {
    window.open('https://example.com/');
    await fetch('/api/once').catch(() => {});
    return {
      sheets: [...document.querySelectorAll('style')].filter((s) => s.textContent.includes('zqspin')).length,
      calls: window.__calls.length,
      flag: window.__pembloWin,
    };
  });
  assert.deepEqual(once, { sheets: 1, calls: 2, flag: 1 });
  await twice.context.close();

  const names = async (script) => {
    const t = await env.open('blank.html', { script });
    const state = await t.page.evaluate(() => ({
      names: Object.getOwnPropertyNames(window), open: window.open.toString(), fetch: window.fetch.toString(),
    }));
    await t.context.close();
    return state;
  };
  const [bare, adapted] = [await names(false), await names(true)];
  assert.deepEqual(adapted.names.filter((n) => !bare.names.includes(n)), ['__pembloWin']);
  assert.notEqual(adapted.open, bare.open);
  assert.notEqual(adapted.fetch, bare.fetch);
});
