// Files dropped on the page in place of the programs' pictures: a short
// file stops the program with the run-time error natively given, and so do
// a directory and a file the browser cannot read.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PACK_DIR, WEB_DIR, differingBands, exitOf, open, picture, reference, startProgram, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

// A file dropped on the page, as the browser hands it over.
async function dropFile(page, bytes, name) {
  await page.evaluate((data, n) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(data)], n));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, Array.from(bytes), name);
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null && zenthPage.run);
}

const cases = [
  // name, program, data file, what lands there, keys for the page and the native program
  ['a too short logo', 'logoview', 'zenth.v', readFileSync(join(PACK_DIR, 'zenth.v')).subarray(0, 100), []],
  ['a logo that is a directory', 'logoview', 'zenth.v', null, []],
  ['a one-byte picture', 'wavedemo', 'quazmor.pcx', Buffer.from([10]), ['Space']],
];

for (const [what, program, file, bytes, keys] of cases) {
  test(`${program}: ${what} gives the native run-time error`, async () => {
    const page = await startProgram(env.browser, env.url, program);
    if (bytes === null) {
      await page.evaluate((p) => zenthPage.dropData(p, { kind: 'directory' }), program);
    } else {
      await dropFile(page, bytes, 'dropped.bin');
    }
    for (const k of keys) {
      await page.keyboard.down(k);
      await new Promise((r) => setTimeout(r, 100));
      await page.keyboard.up(k);
    }
    const end = await exitOf(page);
    const native = reference(program, keys.map(() => 'r:39').concat(keys.map(() => 'r:b9')), { [file]: bytes });
    assert.notEqual(native.exit, 0);
    assert.match(native.stderr, /^Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}\.\n$/);
    assert.equal(end.code, native.exit);
    assert.equal(end.text, native.stderr + native.text);
    await page.close();
  });
}

test('logoview: an unreadable dropped file is access denied (5), as a directory is', async () => {
  const page = await startProgram(env.browser, env.url, 'logoview');
  await page.evaluate(() => zenthPage.dropData('logoview', { kind: 'unreadable' }));
  const end = await exitOf(page);
  // As root the native program could still read it; a directory fails to
  // open the same way for everyone.
  const native = reference('logoview', [], { 'zenth.v': null });
  assert.equal(end.code, 5);
  assert.equal(end.text, native.stderr + native.text);
  await page.close();
});

test('wavedemo: a dropped directory leaves the screen black and the demo running, as natively', async () => {
  const page = await startProgram(env.browser, env.url, 'wavedemo');
  await page.evaluate(() => zenthPage.dropData('wavedemo', { kind: 'directory' }));
  await page.keyboard.down('Space');
  const native = reference('wavedemo', ['r:39'], { 'quazmor.pcx': null });
  assert.equal(native.exit, null);
  assert.ok(native.rgb.every((b) => b === 0));
  await waitUntil('the black screen', async () => differingBands(await picture(page), native)?.length === 0);
  assert.equal(await page.evaluate(() => zenthPage.run.ended), false);
  await page.close();
});
