// wavedemo in the page: the unbent frame (SPACE held) pixel for pixel as the
// native F12 picture, F12's PNG of it, scrolling with the arrow keys, and
// ESC fading out and ending as natively.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { WEB_DIR, differingBands, exitOf, open, picture, reference, startProgram, waitUntil } from './support.mjs';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { PACK_DIR } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

const PICTURE = { 'quazmor.pcx': readFileSync(join(PACK_DIR, 'quazmor.pcx')) };

// The horizontal shift n (1..319) for which the picture is the reference
// moved n pixels, or 0 when none fits.
function shiftOf(pic, ref) {
  const w = ref.width, h = ref.height;
  const fits = (n, y) => {
    for (let x = 0; x < w; ++x) {
      const a = (y * w + x) * 4, b = (y * w + (x + n) % w) * 3;
      if (pic.rgba[a] !== ref.rgb[b] || pic.rgba[a + 1] !== ref.rgb[b + 1] || pic.rgba[a + 2] !== ref.rgb[b + 2]) return false;
    }
    return true;
  };
  for (let n = 1; n < w; ++n) {
    let all = true;
    for (let y = 0; y < h && all; ++y) all = fits(n, y);
    if (all) return n;
  }
  return 0;
}

test('SPACE held shows the unbent picture as natively; F12 saves it; the arrows scroll it; ESC fades and ends', async () => {
  const page = await startProgram(env.browser, env.url, 'wavedemo');
  const unbent = reference('wavedemo', ['r:39'], PICTURE);
  assert.equal(unbent.mode, 'gfx');
  await page.keyboard.down('Space');
  await waitUntil('the unbent picture', async () => differingBands(await picture(page), unbent)?.length === 0);

  // F12: a PNG at 320 x 200 with the same pixels.
  await page.keyboard.press('F12');
  const png = await waitUntil('the PNG', () => page.evaluate(async () => {
    if (!zenthPage.lastPng) return null;
    const bmp = await createImageBitmap(zenthPage.lastPng);
    const c = new OffscreenCanvas(bmp.width, bmp.height);
    const g = c.getContext('2d');
    g.drawImage(bmp, 0, 0);
    return { width: bmp.width, height: bmp.height, data: Array.from(g.getImageData(0, 0, bmp.width, bmp.height).data) };
  }));
  assert.deepEqual(differingBands({ width: png.width, height: png.height, rgba: png.data }, unbent), []);

  // Right arrow held for a while: the picture moves to the left.
  await page.keyboard.down('ArrowRight');
  await new Promise((r) => setTimeout(r, 200));
  await page.keyboard.up('ArrowRight');
  await new Promise((r) => setTimeout(r, 50));
  const moved = await picture(page);
  const n = shiftOf(moved, unbent);
  assert.ok(n > 1, `scrolled by ${n}`);
  assert.equal(shiftOf(await picture(page), unbent), n, 'stays put once the key is up');

  // ESC: the colours fade to black, then the program ends as natively.
  await page.evaluate(() => {
    const run = zenthPage.run;
    const frame = run.frame.bind(run);
    run.lums = [];
    run.frame = () => {
      const m = run.module;
      const ptr = m._zw_render(0), w = m._zw_width(), h = m._zw_height();
      const px = m.HEAPU8.subarray(ptr, ptr + w * h * 4);
      let sum = 0;
      for (let i = 0; i < px.length; i += 4) sum += px[i] + px[i + 1] + px[i + 2];
      if (w === 320) run.lums.push(sum);
      frame();
    };
  });
  // ESC held as a person holds a key (the demo looks once a frame); the
  // program ends once every key is up.
  await page.keyboard.down('Escape');
  await new Promise((r) => setTimeout(r, 100));
  await page.keyboard.up('Escape');
  await page.keyboard.up('Space');
  const end = await exitOf(page);
  const native = reference('wavedemo', ['r:39', 'r:01', 'r:81', 'r:b9'], PICTURE);
  assert.equal(end.code, native.exit);
  assert.equal(end.text, native.stderr + native.text);
  const gfx = await page.evaluate(() => zenthPage.run.lums);
  assert.ok(gfx.length >= 10, `${gfx.length} frames of the fade`);
  for (let i = 1; i < gfx.length; ++i) assert.ok(gfx[i] <= gfx[i - 1], `frame ${i} of the fade is no brighter`);
  assert.equal(gfx[gfx.length - 1], 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});
