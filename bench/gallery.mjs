// The gallery under load: time to add one more tile and to switch the model, on an empty gallery and with
// 200 image tiles that hold their pictures as data URLs (as Google and OpenAI results do), in Chromium.
//   node bench/gallery.mjs
import { launchBrowser } from '../tests/web/lib/browser.mjs';
import { startServer } from '../tests/web/lib/server.mjs';
import { openStudio } from '../tests/web/lib/studio.mjs';

const TILES = 200;
const ROUNDS = 25;
const KEY = [{ id: 'kfal', p: 'fal', key: 'fal-bench-0123456789', label: 'fal.ai' }];

// Median milliseconds of one tile added, and of one model switch, each with the style and layout it causes.
function measure(page) {
  return page.evaluate(async (rounds) => {
    const canvas = Object.assign(document.createElement('canvas'), { width: 512, height: 288 });
    const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
    const timed = async (step) => {
      const t0 = performance.now();
      step();
      void document.body.offsetHeight;
      const spent = performance.now() - t0;
      await new Promise((ok) => requestAnimationFrame(ok));
      return spent;
    };
    const add = [], swap = [];
    for (let k = 0; k < rounds; k++) {
      canvas.getContext('2d').fillStyle = `hsl(${k * 13},70%,60%)`;
      canvas.getContext('2d').fillRect(0, 0, 512, 288);
      const url = canvas.toDataURL('image/png');
      add.push(await timed(() => addResult('image', url, 'FLUX.1 schnell · 16:9', 'bench.png')));
      swap.push(await timed(() => {
        $('model').value = k % 2 ? 'flux-schnell' : 'flux-dev';
        $('model').dispatchEvent(new Event('change'));
      }));
      $('res').firstElementChild.remove();
    }
    return { add: median(add), swap: median(swap) };
  }, ROUNDS);
}

// Fills the gallery with distinct noisy pictures (which compress badly, like photos), so each tile holds and
// decodes an image of its own.
function fill(page, count) {
  return page.evaluate(async (n) => {
    const canvas = Object.assign(document.createElement('canvas'), { width: 1024, height: 576 });
    const cx = canvas.getContext('2d');
    const pixels = cx.createImageData(1024, 576);
    for (let k = 0; k < n; k++) {
      let seed = k + 1;
      for (let p = 0; p < pixels.data.length; p += 4) {
        seed = (seed * 1103515245 + 12345) >>> 0;
        pixels.data.set([seed >>> 24, (seed >>> 16) & 255, (k * 37) % 256, 255], p);
      }
      cx.putImageData(pixels, 0, 0);
      addResult('image', canvas.toDataURL('image/png'), 'Imagen 4 · 16:9', 'Pemblo_Velmora_imagen4_' + (k + 1) + '.png');
    }
    await Promise.all([...document.querySelectorAll('#res img')].map((img) => img.decode().catch(() => {})));
    return (document.querySelector('#res img').src.length / 1024).toFixed(0);
  }, count);
}

const browser = await launchBrowser();
const server = await startServer();
try {
  const { page } = await openStudio(browser, server.origin, { keys: KEY });
  await page.waitForSelector('#app:not([hidden])');
  const empty = await measure(page);
  const kib = await fill(page, TILES);
  const full = await measure(page);
  const row = (what, a, b) => `${what.padEnd(16)}${a.toFixed(2).padStart(10)} ms${b.toFixed(2).padStart(12)} ms${(b / a).toFixed(2).padStart(9)}×`;
  console.log(`gallery bench (median of ${ROUNDS}, Chromium; ${TILES} tiles of about ${kib} KiB data URL each)`);
  console.log(`${''.padEnd(16)}${'empty'.padStart(13)}${`${TILES} tiles`.padStart(15)}${'ratio'.padStart(10)}`);
  console.log(row('add one tile', empty.add, full.add));
  console.log(row('switch model', empty.swap, full.swap));
} finally {
  await browser.close();
  await server.close();
}
