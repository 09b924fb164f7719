// The gallery under load, in the app's own window and web engine: the time to add one more tile and to switch the
// model, on an empty gallery and with 200 image tiles that hold their pictures as data URLs (as Google and OpenAI
// results do). An action is timed with the style and layout it causes (script until a forced layout). Turns on the
// empty and on the full gallery alternate in the same page (the 200 tiles are taken out and put back between them),
// so drift on the machine and in the engine hits both alike; each turn starts with warm-up rounds, so neither side
// pays for code the engine has not compiled yet or for tiles it has just taken back. The window is the test
// harness's: the shipped front end, its providers on a loopback fake that answers the exchange rate and fal's live
// prices.
//   cmake --build build/test --target pemblo-velmora-harness
//   PEMBLO_HARNESS_DIR=build/test/harness xvfb-run -a -s "-screen 0 1920x1080x24" node bench/gallery.mjs
import https from 'node:https';
import path from 'node:path';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { launchApp } from '../tests/window/lib/app.mjs';

const TILES = 200;
const TURNS = 3;     // per gallery
const WARM_UP = 3;   // unmeasured rounds at the start of each turn
const ROUNDS = 30;   // measured rounds per gallery, over all its turns
const BATCH = 5;     // actions per timing: the engine's clock counts whole milliseconds
const FILL_BATCH = 10;  // tiles per page call, so no call comes near the harness's answer timeout
const KEYS = [{ id: 'kfal', p: 'fal', key: 'fal-bench-0123456789', label: 'fal.ai' }];
const tls = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../tests/fixtures/tls');

// The studio's outside requests at start and on a model switch: the exchange rate and fal's live prices.
function startFake() {
  const server = https.createServer({ key: readFileSync(path.join(tls, 'localhost.key')),
    cert: readFileSync(path.join(tls, 'localhost.pem')) }, (req, res) => {
    const url = new URL(req.url, 'https://127.0.0.1');
    const cors = { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*' };
    if (req.method === 'OPTIONS') return res.writeHead(204, cors).end();
    let reply = null;
    if (url.pathname === '/fx/v1/latest') reply = { amount: 1, base: 'USD', date: '2026-10-16', rates: { EUR: 0.86 } };
    if (url.pathname === '/falapi/v1/models/pricing')
      reply = { prices: [{ endpoint_id: url.searchParams.get('endpoint_id'), unit_price: 0.0035,
        unit: 'megapixels' }] };
    res.writeHead(reply ? 200 : 404, { ...cors, 'content-type': 'application/json' }).end(JSON.stringify(reply ?? {}));
  });
  return new Promise((ok) => server.listen(0, '127.0.0.1', () => ok({
    origin: `https://127.0.0.1:${server.address().port}`,
    close: () => new Promise((done) => server.close(done)),
  })));
}

// Fills the gallery through the page's own addResult with distinct noisy pictures (which compress badly, like
// photos), so each tile holds and decodes an image of its own, then keeps the tiles aside for the rounds.
// Returns the size of one data URL in KiB.
async function fill(app, count) {
  let kib = 0;
  for (let first = 0; first < count; first += FILL_BATCH) {
    kib = await app.run(`
      const canvas = Object.assign(document.createElement('canvas'), { width: 1024, height: 576 });
      const cx = canvas.getContext('2d');
      const pixels = cx.createImageData(1024, 576);
      for (let k = ${first}; k < ${Math.min(first + FILL_BATCH, count)}; k++) {
        let seed = k + 1;
        for (let p = 0; p < pixels.data.length; p += 4) {
          seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;  // xorshift: no pattern a PNG encoder could use
          pixels.data[p] = seed >>> 24; pixels.data[p + 1] = (seed >>> 16) & 255;
          pixels.data[p + 2] = (seed >>> 8) & 255; pixels.data[p + 3] = 255;
        }
        cx.putImageData(pixels, 0, 0);
        addResult('image', canvas.toDataURL('image/png'), 'Imagen 4 · 16:9',
          'Pemblo_Velmora_imagen4_' + (k + 1) + '.png');
      }
      await Promise.all([...document.querySelectorAll('#res img')].map((img) => img.decode().catch(() => {})));
      return Math.round(document.querySelector('#res img').src.length / 1024);`);
  }
  await app.run(`window.benchTiles = [...document.getElementById('res').children];`);
  return kib;
}

// One round on the empty or the full gallery: BATCH adds of a small tile, each followed by a forced layout, then
// BATCH model switches the same way; the added tiles are removed again. Frames are drawn before and after each
// batch. Gives { add, swap } in ms per action.
function timeRound(app, round, full) {
  return app.run(`
    const res = $('res');
    if ((res.childElementCount > 0) !== ${full}) res.replaceChildren(...(${full} ? benchTiles : []));
    $('empty').hidden = ${full};
    const frame = () => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0)));
    const timed = async (step) => {
      await frame();
      const t0 = performance.now();
      for (let i = 0; i < ${BATCH}; i++) {
        step(i);
        void document.body.offsetHeight;
      }
      const spent = (performance.now() - t0) / ${BATCH};
      await frame();
      return spent;
    };
    const canvas = Object.assign(document.createElement('canvas'), { width: 512, height: 288 });
    const urls = [];
    for (let i = 0; i < ${BATCH}; i++) {
      canvas.getContext('2d').fillStyle = 'hsl(' + (${round * BATCH} + i) * 13 + ',70%,60%)';
      canvas.getContext('2d').fillRect(0, 0, 512, 288);
      urls.push(canvas.toDataURL('image/png'));
    }
    await frame();
    const add = await timed((i) => addResult('image', urls[i], 'FLUX.1 schnell · 16:9', 'bench.png'));
    const swap = await timed((i) => {
      $('model').value = i % 2 ? 'flux-schnell' : 'flux-dev';
      $('model').dispatchEvent(new Event('change'));
    });
    for (let i = 0; i < ${BATCH}; i++) res.firstElementChild.remove();
    return { add, swap };`);
}

// Turns on the empty and on the full gallery, each with its warm-up rounds first. { empty: { add, swap },
// full: { add, swap } }: the mean ms per action over all measured rounds of that gallery.
async function measure(app) {
  const times = { empty: { add: [], swap: [] }, full: { add: [], swap: [] } };
  let round = 0;
  for (let turn = 0; turn < 2 * TURNS; turn++) {
    const full = turn % 2 === 1;
    for (let k = 0; k < WARM_UP + ROUNDS / TURNS; k++) {
      const timed = await timeRound(app, round++, full);
      if (k < WARM_UP) continue;
      const side = times[full ? 'full' : 'empty'];
      side.add.push(timed.add);
      side.swap.push(timed.swap);
    }
  }
  const mean = (list) => list.reduce((x, y) => x + y, 0) / list.length;
  const means = (side) => ({ add: mean(side.add), swap: mean(side.swap) });
  return { empty: means(times.empty), full: means(times.full) };
}

const fake = await startFake();
const app = await launchApp({ allowCertificates: [{ pem: path.join(tls, 'localhost.pem'), host: '127.0.0.1' }] });
try {
  await app.waitForLoad('/pemblo-velmora/index.html');
  // The test build reads the fake's origin from local storage, so it must be there before the page's script runs.
  const loads = app.loads().length;
  await app.eval(`(localStorage.setItem('e2e-fake-origin', ${JSON.stringify(fake.origin)}),
    localStorage.setItem('zq-api-keys', ${JSON.stringify(JSON.stringify(KEYS))}), location.reload(), true)`);
  await app.waitForLoad('/pemblo-velmora/index.html', { after: loads });
  for (let tries = 0; await app.eval(`document.getElementById('app').hidden`); tries++) {
    if (tries > 300) throw new Error('the studio screen did not show');
    await new Promise((ok) => setTimeout(ok, 100));
  }

  const kib = await fill(app, TILES);
  const { empty, full } = await measure(app);
  const ms = (value, width) => `${value.toFixed(2).padStart(width)} ms`;
  const row = (what, a, b) => `${what.padEnd(16)}${ms(a, 10)}${ms(b, 12)}${(b / a).toFixed(2).padStart(9)}×`;
  console.log(`gallery bench (real window; mean of ${ROUNDS * BATCH} actions per cell in ${TURNS} turns per ` +
    `gallery; ${TILES} tiles of about ${kib} KiB data URL each)`);
  console.log(`${''.padEnd(16)}${'empty'.padStart(13)}${`${TILES} tiles`.padStart(15)}${'ratio'.padStart(10)}`);
  console.log(row('add one tile', empty.add, full.add));
  console.log(row('switch model', empty.swap, full.swap));
  console.log('aim: adding one tile with 200 present <= 1.5× the empty gallery');
} finally {
  await app.kill();
  await fake.close();
}
