// The ways the page draws: WebGL (colour numbers and a palette) in a worker
// of its own or on the page's thread, and the 2D canvas where WebGL is
// missing. At the screen's native size both give
// the native program's pixels exactly, in graphics and in text mode; scaled
// up, WebGL keeps each pixel's colour away from its edges.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PACK_DIR, WEB_DIR, canvasPixels, differingBands, open, reference, startProgram, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

const LOGO = { 'zenth.v': readFileSync(join(PACK_DIR, 'zenth.v')) };

// The canvas at the picture's native size, then its pixels.
async function nativePixels(page, w, h) {
  await page.evaluate((size) => { zenthPage.fixedSize = size; zenthPage.layout(); }, [w, h]);
  return canvasPixels(page);
}

for (const [draw, kind] of [['', 'webgl-worker'], ['&draw=webgl', 'webgl'], ['&draw=2d', '2d']]) {
  test(`${kind}: logoview's first picture and ZENTHAPP's menu, pixel for pixel at native size`, async () => {
    const logo = await startProgram(env.browser, env.url, 'logoview', undefined, draw);
    assert.equal(await logo.evaluate(() => zenthPage.display.kind), kind);
    const first = reference('logoview', [], LOGO);
    await waitUntil('the logo', async () => differingBands(await nativePixels(logo, 320, 200), first)?.length === 0);
    await logo.close();

    const zen = await startProgram(env.browser, env.url, 'ZENTHAPP', undefined, draw);
    await zen.keyboard.press('Space');
    const menu = reference('ZENTHAPP', ['k:20:39']);
    await waitUntil('the menu', async () => differingBands(await nativePixels(zen, 720, 400), menu)?.length === 0);
    await zen.close();
  });
}

test("webgl: scaled up, each pixel inside one of the picture's pixels is exactly its colour", async () => {
  const page = await startProgram(env.browser, env.url, 'logoview');
  const first = reference('logoview', [], LOGO);
  await waitUntil('the logo', async () => differingBands(await nativePixels(page, 320, 200), first)?.length === 0);
  const big = await nativePixels(page, 1000, 750);
  assert.equal(big.width, 1000);
  // Exact pixels away from the picture's pixel edges: output pixel (x, y)
  // whose span lies inside one source pixel is that pixel's colour.
  let exact = 0, wrong = 0;
  for (let y = 0; y < 750; ++y) {
    const sy0 = y * 200 / 750, sy1 = (y + 1) * 200 / 750;
    if (Math.floor(sy0) !== Math.floor(sy1 - 1e-9)) continue;
    for (let x = 0; x < 1000; ++x) {
      const sx0 = x * 320 / 1000, sx1 = (x + 1) * 320 / 1000;
      if (Math.floor(sx0) !== Math.floor(sx1 - 1e-9)) continue;
      const s = (Math.floor(sy0) * 320 + Math.floor(sx0)) * 3, o = (y * 1000 + x) * 4;
      if (big.rgba[o] === first.rgb[s] && big.rgba[o + 1] === first.rgb[s + 1] && big.rgba[o + 2] === first.rgb[s + 2]) ++exact;
      else ++wrong;
    }
  }
  assert.equal(wrong, 0, `${wrong} of ${exact + wrong} inner pixels off`);
  await page.close();
});
