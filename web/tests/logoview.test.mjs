// logoview in the page: the first frame is zenth.v through its palette as
// natively, after a key only the colours change, the second key leaves the
// credit line.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PACK_DIR, WEB_DIR, differingBands, exitOf, open, picture, reference, startProgram, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

const LOGO = readFileSync(join(PACK_DIR, 'zenth.v'));
const PAGE_BYTES = 320 * 200;  // a screen page, as the platform's pc::kPageBytes
const PALETTE_BYTES = 256 * 3;  // a palette block, as pc::kPaletteBytes

// True when every pixel's colour is a function of its index in the logo
// file: the same index, the same colour.
function coloursFollowIndices(pic) {
  const seen = new Map();
  for (let i = 0; i < PAGE_BYTES; ++i) {
    const rgb = pic.rgba.readUInt32LE(i * 4);
    const idx = LOGO[PALETTE_BYTES + i];
    if (!seen.has(idx)) seen.set(idx, rgb);
    else if (seen.get(idx) !== rgb) return false;
  }
  return true;
}

test('the logo as natively, colours flowing after a key, the credit line after the second', async () => {
  const page = await startProgram(env.browser, env.url, 'logoview');
  const first = reference('logoview', [], { 'zenth.v': LOGO });
  await waitUntil('the first frame', async () => differingBands(await picture(page), first)?.length === 0);

  await page.keyboard.press('Space');
  const start = await picture(page);
  const flowing = await waitUntil('the colours to change', async () => {
    const p = await picture(page);
    return differingBands(p, first).length > 0 ? p : null;
  });
  assert.ok(coloursFollowIndices(start) && coloursFollowIndices(flowing), 'only colours change');
  assert.equal(flowing.width, 320);

  await page.keyboard.press('Space');
  const end = await exitOf(page);
  const native = reference('logoview', ['k:20:39', 'k:20:39'], { 'zenth.v': LOGO });
  assert.equal(native.exit, 0);
  assert.match(native.text, /logoview .* zenth/);
  assert.equal(end.code, native.exit);
  assert.equal(end.text, native.stderr + native.text);
  assert.deepEqual(page.errors, []);
  await page.close();
});
