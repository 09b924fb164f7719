// Provider keys on the studio page: the key store, the key check per provider, the key form, the key list,
// the key picker and the setup screen, with every provider faked and every request recorded.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, json } from './lib/browser.mjs';
import { startServer } from './lib/server.mjs';
import { openStudio, rec, storedItem } from './lib/studio.mjs';

// The hosts each provider's key may travel to; a key of any other provider is never sent anywhere.
const HOME = {
  fal: ['queue.fal.run', 'api.fal.ai'], openai: ['api.openai.com'], google: ['generativelanguage.googleapis.com'],
  elevenlabs: ['api.elevenlabs.io'], pexels: ['api.pexels.com'], pixabay: ['pixabay.com'],
};
// The check request of each provider that has one.
const CHECK = {
  openai: (k) => ({ url: 'https://api.openai.com/v1/models', header: ['authorization', 'Bearer ' + k] }),
  google: (k) => ({ url: 'https://generativelanguage.googleapis.com/v1beta/models?pageSize=1', header: ['x-goog-api-key', k] }),
  pexels: (k) => ({ url: 'https://api.pexels.com/videos/search?query=pemblo&per_page=1', header: ['authorization', k] }),
  pixabay: (k) => ({ url: 'https://pixabay.com/api/?key=' + encodeURIComponent(k) + '&q=pemblo&per_page=3' }),
  elevenlabs: (k) => ({ url: 'https://api.elevenlabs.io/v1/user', header: ['xi-api-key', k] }),
};
const NAME = { fal: 'fal.ai', openai: 'OpenAI', google: 'Google Gemini', elevenlabs: 'ElevenLabs', pexels: 'Pexels',
  pixabay: 'Pixabay', anthropic: 'Anthropic (Claude)', replicate: 'Replicate', unsplash: 'Unsplash' };
const OTHERS = ' Für diese App brauchst du noch einen Key von fal.ai oder OpenAI oder Google Gemini.';
const FAL = rec('f1', 'fal', 'fal-0123456789abcdef', 'Privat');

let browser, server;
before(async () => { server = await startServer(); browser = await launchBrowser(); });
after(async () => { await browser?.close(); await server?.close(); });

// Every provider host answers `reply.status`, or fails the request when it is 'abort'.
function fakeProviders(reply) {
  const answer = (route) => (reply.status === 'abort' ? route.abort('failed') : json(route, reply.status, reply.status < 300 ? {} : { error: 'no' }));
  return Object.fromEntries(Object.values(HOME).flat().map((host) => [`https://${host}/**`, answer]));
}

// Asserts that each key went only to its own provider's hosts, and never shows unmasked outside a password field.
async function assertKeysStayHome(page, requests, keys) {
  for (const { p, key } of keys) {
    for (const r of requests) {
      const seen = [r.url, decodeURIComponent(r.url), r.body || '', ...Object.values(r.headers)].some((v) => v.includes(key));
      if (seen) assert.ok((HOME[p] || []).includes(new URL(r.url).host), `${p} key sent to ${r.url}`);
    }
  }
  const leaks = await page.evaluate((list) => list.filter((k) => document.documentElement.outerHTML.includes(k)
    || [...document.querySelectorAll('input:not([type=password]),select,textarea')].some((e) => e.value.includes(k))
    || [...document.querySelectorAll('select option')].some((o) => o.text.includes(k))), keys.map((k) => k.key));
  assert.deepEqual(leaks, []);
}

// A key form of its own at the end of the page; every stored record lands in window.added.
const addForm = (page, use = 'USE', opts = {}) => page.evaluate(([u, o]) => {
  const box = document.createElement('div');
  box.id = 't';
  document.body.append(box);
  window.added = [];
  keyForm(box, u === 'USE' ? USE : u, (r) => added.push(r), o);
}, [use, opts]);
// A key list of its own at the end of the page; window.changes counts its onChange calls.
const addList = (page) => page.evaluate(() => {
  const box = document.createElement('div');
  box.id = 't';
  document.body.append(box);
  window.changes = 0;
  keysCard(box, USE, () => changes++);
});
const message = (page) => page.$eval('#t .kform > :last-child', (m) => ({ text: m.textContent, cls: m.className }));
async function submitKey(page, p, key, label = '') {
  await page.selectOption('#t .kp', p);
  await page.fill('#t .kl', label);
  await page.fill('#t .kk', key);
  await page.click('#t .kgo');
  await page.waitForFunction(() => !/^(Prüfe Key …)?$/.test(document.querySelector('#t .kform > :last-child').textContent));
  return message(page);
}

test('key store: unreadable or foreign items read as empty, unknown providers are dropped on the next change', async () => {
  const extra = { ...FAL, made: 1700000000000, tags: ['a'] };
  const cases = [
    { name: 'item absent', store: null, all: [], kept: [] },
    { name: 'empty text', store: '', all: [], kept: [] },
    { name: 'not JSON', store: '[{"id":', all: [], kept: [] },
    { name: 'a JSON object', store: JSON.stringify(FAL), all: [], kept: [] },
    { name: 'unknown providers', store: JSON.stringify([rec('u', 'midjourney', 'mj-0123456789'), FAL, null, 7,
      rec('c', 'constructor', 'xx-0123456789'), { id: 'n', key: 'no-provider-0123' }]), all: [FAL], kept: [FAL] },
    { name: 'extra properties', store: JSON.stringify([extra]), all: [extra], kept: [extra] },
  ];
  for (const c of cases) {
    const s = await openStudio(browser, server.origin, { store: c.store });
    const got = await s.page.evaluate(() => {
      const before = KS.all();
      const r = KS.add('openai', '  sk-new-0123456789  ', '  ');
      return { before, r, of: KS.of('openai'), get: KS.get(r.id), none: KS.get('nope') ?? null };
    });
    assert.deepEqual(got.before, c.all, c.name);
    assert.match(got.r.id, /^[0-9a-z]{9,12}$/, c.name);
    const made = { id: got.r.id, p: 'openai', key: 'sk-new-0123456789', label: 'OpenAI' };
    assert.equal(JSON.stringify(got.r), JSON.stringify(made), `${c.name}: record properties in order`);
    assert.deepEqual([got.of, got.get, got.none], [[made], made, null], c.name);
    assert.deepEqual(await storedItem(s.page), [...c.kept, made], c.name);
    await s.page.evaluate(() => KS.remove(KS.of('openai')[0].id));
    assert.deepEqual(await storedItem(s.page), c.kept, c.name);
    assert.deepEqual(s.errors.map(String), []);
    await s.context.close();
  }
});

test('key store: a failing storage is ignored, the form still reports the key', async () => {
  const s = await openStudio(browser, server.origin, { keys: [FAL] });
  await s.page.evaluate(() => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; });
  await addForm(s.page);
  assert.deepEqual(await submitKey(s.page, 'fal', 'fal-new-0123456789'), { text: '✓ fal.ai-Key gespeichert.', cls: 'msg ok' });
  assert.deepEqual(await storedItem(s.page), [FAL]);
  assert.equal(await s.page.evaluate(() => added.length), 1);
  await s.context.close();
});

test('key check: verdict per provider and status, exact messages, keys only to their own host', async () => {
  const reply = { status: 200 };
  const s = await openStudio(browser, server.origin, { keys: [FAL], fakes: fakeProviders(reply) });
  await addForm(s.page);
  const ok = (p) => ['✓ ' + NAME[p] + '-Key gespeichert und geprüft.', 'msg ok'];
  const unchecked = (p) => ['✓ ' + NAME[p] + '-Key gespeichert.', 'msg ok'];
  const refused = (p) => ['Dieser Key wird von ' + NAME[p] + ' abgelehnt. Bitte prüfen.', 'msg err'];
  // [provider, answer of its host ('abort': no connection; null: no request expected), verdict]
  const cases = [
    ['openai', 200, ok], ['openai', 401, refused], ['openai', 403, unchecked], ['openai', 429, unchecked], ['openai', 'abort', unchecked],
    ['google', 200, ok], ['google', 400, refused], ['google', 403, refused], ['google', 401, unchecked], ['google', 500, unchecked],
    ['pexels', 200, ok], ['pexels', 401, refused], ['pexels', 403, refused], ['pexels', 400, unchecked],
    ['pixabay', 200, ok], ['pixabay', 400, refused], ['pixabay', 401, refused], ['pixabay', 403, refused], ['pixabay', 429, unchecked],
    ['elevenlabs', 204, ok], ['elevenlabs', 401, refused], ['elevenlabs', 403, unchecked], ['elevenlabs', 'abort', unchecked],
    ['fal', null, unchecked], ['anthropic', null, unchecked], ['replicate', null, unchecked], ['unsplash', null, unchecked],
  ];
  const used = [];
  for (const [n, [p, status, verdict]] of cases.entries()) {
    const key = `K${n}-${p}+/=&?#x%41`;
    used.push({ p, key });
    reply.status = status ?? 500;
    const label = `Label ${n}`;
    const before = s.requests.length;
    const got = await submitKey(s.page, p, `  ${key}\t`, label);
    const what = `${p} answering ${status}`;
    let [text, cls] = verdict(p);
    if (verdict !== refused && !['fal', 'openai', 'google'].includes(p)) text += OTHERS;
    assert.deepEqual(got, { text, cls }, what);
    // The check is the request that carries this case's key; the page's own start-up loads may still arrive.
    const carries = (r) => r.url.includes(encodeURIComponent(key)) || Object.values(r.headers).some((v) => v.includes(key));
    const sent = s.requests.slice(before).filter((r) => r.method !== 'OPTIONS' && carries(r));
    if (status === null) assert.deepEqual(sent, [], what);
    else {
      const want = CHECK[p](key);
      assert.equal(sent.length, 1, what);
      assert.equal(sent[0].url, want.url, what);
      assert.equal(sent[0].method, 'GET', what);
      assert.equal(sent[0].body ?? null, null, what);
      if (want.header) assert.equal(sent[0].headers[want.header[0]], want.header[1], what);
    }
    const fields = await s.page.evaluate(() => [document.querySelector('#t .kl').value, document.querySelector('#t .kk').value, document.querySelector('#t .kp').value]);
    const last = await s.page.evaluate(() => added.at(-1));
    if (verdict === refused) {
      assert.deepEqual(fields, [label, `  ${key}\t`, p], `${what}: fields kept`);
      assert.notEqual(last?.key, key, `${what}: nothing stored`);
    } else {
      assert.deepEqual(fields, ['', '', p], `${what}: fields emptied, provider kept`);
      assert.deepEqual({ ...last, id: 0 }, { id: 0, p, key, label }, what);
    }
  }
  const stored = (await storedItem(s.page)).map((r) => r.key);
  assert.deepEqual(stored, [FAL.key, ...cases.map(([p, , v], n) => (v === refused ? null : used[n].key)).filter(Boolean)]);
  await assertKeysStayHome(s.page, s.requests, [FAL, ...used]);
  assert.deepEqual(s.errors.map(String), []);
  await s.context.close();
});

test('key form: short keys are refused without a request, Enter submits only from the key field', async () => {
  const s = await openStudio(browser, server.origin, { keys: [FAL], fakes: fakeProviders({ status: 200 }) });
  await addForm(s.page);
  // Only key checks count: the page's own start-up loads (rate, price list, live prices) may still arrive.
  const checks = () => s.requests.filter((r) => r.url.startsWith('https://api.openai.com/')).length;
  assert.deepEqual(await submitKey(s.page, 'openai', '   sk-1234   '), { text: 'Bitte einen gültigen API-Key einfügen.', cls: 'msg err' });
  assert.equal(checks(), 0);
  assert.equal(await s.page.evaluate(() => added.length), 0);
  await s.page.fill('#t .kk', 'sk-12345');
  await s.page.press('#t .kl', 'Enter');
  assert.equal((await message(s.page)).text, 'Bitte einen gültigen API-Key einfügen.');
  await s.page.press('#t .kk', 'Enter');
  await s.page.waitForFunction(() => window.added.length === 1);
  assert.deepEqual(await message(s.page), { text: '✓ OpenAI-Key gespeichert und geprüft.', cls: 'msg ok' });
  assert.equal(s.requests.filter((r) => r.url.startsWith('https://api.openai.com/')).at(-1).headers.authorization, 'Bearer sk-12345');
  await s.context.close();
});

test('key form: provider select groups, placeholder and key-page hint per provider, buttons', async () => {
  const s = await openStudio(browser, server.origin, { keys: [FAL] });
  await addForm(s.page, 'USE', { btn: 'Speichern', cancel: true });
  const groups = await s.page.$$eval('#t .kp optgroup', (gs) => gs.map((g) => [g.label, [...g.children].map((o) => o.value)]));
  assert.deepEqual(groups, [
    ['Für diese App', ['fal', 'openai', 'google']],
    ['Bild & Video', ['replicate', 'stability', 'bfl', 'runway', 'luma']],
    ['Musik & Stimme', ['elevenlabs']],
    ['Stock (kostenlos)', ['pexels', 'pixabay', 'unsplash']],
    ['Text & KI', ['anthropic']],
  ]);
  assert.equal(await s.page.$eval('#t .kp', (e) => e.selectedOptions[0].text), 'fal.ai – FLUX, Kling, MiniMax, Luma, Recraft, Ideogram und viele mehr');
  assert.deepEqual(await s.page.$$eval('#t .kform button', (bs) => bs.map((b) => [b.className, b.textContent])),
    [['btn kgo', 'Speichern'], ['btn kx', 'Abbrechen']]);
  const view = () => s.page.evaluate(() => {
    const a = document.querySelector('#t .kh a');
    return { ph: document.querySelector('#t .kk').placeholder, hint: document.querySelector('#t .kh').textContent,
      link: [a.href, a.textContent, a.target, a.rel], lilac: document.querySelector('#t .kh span')?.style.color ?? null };
  });
  const cases = [
    ['fal', 'Key aus fal.ai › Dashboard › Keys', 'https://fal.ai/dashboard/keys', ' · wird in dieser App genutzt', 'var(--l1)'],
    ['google', 'AIza…', 'https://aistudio.google.com/apikey', ' · wird in dieser App genutzt', 'var(--l1)'],
    ['pixabay', 'Key von pixabay.com/api/docs', 'https://pixabay.com/api/docs/', ' · wird gespeichert und von anderen Pemblo-Apps genutzt', null],
    ['unsplash', 'Access Key', 'https://unsplash.com/oauth/applications', ' · wird gespeichert und von anderen Pemblo-Apps genutzt', null],
  ];
  for (const [p, ph, url, tail, lilac] of cases) {
    await s.page.selectOption('#t .kp', p);
    const link = url.replace('https://', '');
    assert.deepEqual(await view(), { ph, hint: 'Key holen: ' + link + tail, link: [url, link, '_blank', 'noopener noreferrer'], lilac }, p);
  }
  // Every key page is a secure address on the provider's own site.
  const urls = await s.page.evaluate(() => Object.values(PROV).map((r) => r.url));
  assert.equal(urls.length, 13);
  for (const u of urls) assert.match(u, /^https:\/\/[a-z0-9.-]+\//);
  await s.page.click('#t .kx');
  assert.equal(await s.page.$('#t .kform'), null);
  await s.context.close();
});

test('key list: own providers first, other rows dimmed, masks, labels as plain text, delete without asking', async () => {
  const label = '<b>"A&B"</b>';
  const keys = [
    rec('e', 'elevenlabs', 'sk_0123456789abcdef', 'Musik'),
    rec('f', 'fal', 'fal-123456', label),
    rec('x', 'pexels', 'px-12345678', 'Stock'),
    rec('o', 'openai', 'sk-12345678', 'OpenAI'),
    rec('g', 'google', 'AIza1234', 'Google Gemini'),
  ];
  const s = await openStudio(browser, server.origin, { keys });
  await addList(s.page);
  const rows = () => s.page.$$eval('#t .keys > .krow', (rs) => rs.map((r) => [r.className, r.querySelector('.pv').textContent,
    r.querySelector('.nm').textContent, r.querySelector('code').textContent, r.querySelector('.del').title, r.querySelector('.del').getAttribute('aria-label')]));
  const del = ['Key entfernen', 'Key entfernen'];
  assert.deepEqual(await rows(), [
    ['krow', 'fal.ai', label, '••••', ...del],
    ['krow', 'OpenAI', 'OpenAI', 'sk-1…5678', ...del],
    ['krow', 'Google Gemini', 'Google Gemini', '••••', ...del],
    ['krow other', 'ElevenLabs', 'Musik · für andere Apps', 'sk_0…cdef', ...del],
    ['krow other', 'Pexels', 'Stock · für andere Apps', 'px-1…5678', ...del],
  ]);
  assert.equal(await s.page.$('#t .krow b'), null, 'a label never becomes markup');
  assert.deepEqual(await s.page.$eval('#t .keys > :last-child', (b) => [b.className, b.innerHTML]), ['plus', '<b>+</b> Weiteren API-Key hinzufügen']);
  // A picker shows the same label without the four markup characters.
  const option = await s.page.evaluate(() => { const sel = document.createElement('select'); keyPicker(sel, 'fal'); return sel.options[0].text; });
  assert.equal(option, 'fal.ai · bAB/b (••••)');
  await s.page.click('#t .krow:nth-child(2) .del');
  assert.deepEqual((await rows()).map((r) => r[1]), ['fal.ai', 'Google Gemini', 'ElevenLabs', 'Pexels']);
  assert.deepEqual((await storedItem(s.page)).map((r) => r.id), ['e', 'f', 'x', 'g']);
  assert.equal(await s.page.evaluate(() => changes), 1);
  await assertKeysStayHome(s.page, s.requests, keys);
  await s.context.close();
});

test('key list: adding through the list redraws 900 ms after the store, cancelling redraws at once', async () => {
  const s = await openStudio(browser, server.origin, { keys: [FAL], clock: true });
  await addList(s.page);
  const shape = () => s.page.$$eval('#t .keys > *', (es) => es.map((e) => e.className));
  await s.page.click('#t .plus');
  assert.deepEqual(await shape(), ['krow', 'kform']);
  await s.page.click('#t .kx');
  assert.deepEqual(await shape(), ['krow', 'plus']);
  await s.page.click('#t .plus');
  await s.page.clock.pauseAt(await s.page.evaluate(() => Date.now() + 1000));
  await s.page.fill('#t .kk', 'fal-second-0123456789');
  await s.page.click('#t .kgo');
  await s.page.waitForFunction(() => document.querySelector('#t .kform > :last-child').textContent === '✓ fal.ai-Key gespeichert.');
  await s.page.clock.runFor(899);
  assert.deepEqual(await shape(), ['krow', 'kform']);
  assert.equal(await s.page.evaluate(() => changes), 0);
  await s.page.clock.runFor(1);
  assert.deepEqual(await shape(), ['krow', 'krow', 'plus']);
  assert.equal(await s.page.evaluate(() => changes), 1);
  await s.context.close();
});

test('key picker: keeps its record while it exists, else the first option; the same key twice gives two', async () => {
  const keys = [rec('a', 'fal', 'fal-aaaa-0123456789', 'A'), rec('b', 'fal', 'fal-bbbb-0123456789', 'B'), rec('o', 'openai', 'sk-0123456789xyz', 'O')];
  const s = await openStudio(browser, server.origin, { keys });
  const pick = (p, choose) => s.page.evaluate(([prov, value]) => {
    window.sel ||= document.createElement('select');
    if (value !== undefined) sel.value = value;
    const any = keyPicker(sel, prov);
    return { any, value: sel.value, options: [...sel.options].map((o) => [o.value, o.text]) };
  }, [p, choose]);
  assert.deepEqual(await pick('fal'), { any: true, value: 'a', options: [['a', 'fal.ai · A (fal-…6789)'], ['b', 'fal.ai · B (fal-…6789)']] });
  await s.page.evaluate(() => KS.add('fal', 'fal-bbbb-0123456789', 'B'));
  const twice = await pick('fal', 'b');
  assert.deepEqual([twice.value, twice.options.length, twice.options[2][1]], ['b', 3, 'fal.ai · B (fal-…6789)']);
  await s.page.evaluate(() => KS.remove('b'));
  assert.equal((await pick('fal')).value, 'a');
  assert.deepEqual(await pick('google'), { any: false, value: '', options: [['', 'Kein Google Gemini-Key – unten mit + hinzufügen']] });
  // The studio's own picker after deleting its selected key in the studio's key list.
  await s.page.selectOption('#keySel', 'a');
  await s.page.click('#keys .krow:nth-child(1) .del');
  assert.deepEqual(await s.page.$eval('#keySel', (e) => [e.selectedIndex, e.options.length]), [0, 1]);
  await s.context.close();
});

test('setup screen: its parts, and the hand-over 700 ms after a key of an allowed provider', async () => {
  const s = await openStudio(browser, server.origin, { keys: [FAL], clock: true, fakes: fakeProviders({ status: 200 }) });
  await s.page.evaluate(() => {
    const box = document.createElement('div');
    box.id = 't';
    document.body.append(box);
    window.done = [];
    setupScreen(box, { icon: ICON, title: 'API-Key eingeben', text: 'Einleitung', allowed: USE, onDone: (r) => done.push(r.p),
      steps: ['Erst <a href="https://fal.ai/dashboard/keys">fal.ai</a>.', 'Dann hier.'] });
  });
  const parts = await s.page.$eval('#t > .setup', (w) => ({
    cls: w.className,
    kids: [...w.children].map((e) => e.tagName.toLowerCase() + (e.className ? '.' + e.className : '')),
    icon: [w.querySelector('img').getAttribute('src'), w.querySelector('img').alt],
    steps: [...w.querySelectorAll('ol li')].map((li) => li.innerHTML),
    note: w.lastElementChild.textContent,
    buttons: [...w.querySelectorAll('.kbox button')].map((b) => b.textContent),
  }));
  assert.deepEqual(parts, {
    cls: 'setup setupwrap',
    kids: ['img.icon', 'h2', 'p.hint', 'ol', 'div.kbox', 'p.hint'],
    icon: ['../assets/icons/velmora.png', ''],
    steps: ['Erst <a href="https://fal.ai/dashboard/keys">fal.ai</a>.', 'Dann hier.'],
    note: 'Wähle oben die Plattform und füge den Key ein. Er bleibt nur in diesem Browser gespeichert und geht direkt an den Dienst, nicht an Halvorine.',
    buttons: ['Speichern und starten'],
  });
  await s.page.clock.pauseAt(await s.page.evaluate(() => Date.now() + 1000));
  await submitKey(s.page, 'elevenlabs', 'sk_0123456789abcdef');
  assert.deepEqual(await message(s.page), { text: '✓ ElevenLabs-Key gespeichert und geprüft.' + OTHERS, cls: 'msg ok' });
  await s.page.clock.runFor(2000);
  assert.deepEqual(await s.page.evaluate(() => done), [], 'a key of another provider keeps the setup screen');
  await submitKey(s.page, 'google', 'AIza-0123456789');
  await s.page.clock.runFor(699);
  assert.deepEqual(await s.page.evaluate(() => done), []);
  await s.page.clock.runFor(1);
  assert.deepEqual(await s.page.evaluate(() => done), ['google']);
  await s.context.close();
});
