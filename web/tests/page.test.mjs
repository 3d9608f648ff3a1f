// The page around the programs: keys held when the page loses the focus are
// let go, Alt+Enter toggles full screen, a program that ended runs again,
// and a program that waits for a key leaves the page idle.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PACK_DIR, WEB_DIR, differingBands, exitOf, open, picture, reference, startProgram, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

test('wavedemo: SPACE held, then the page loses the focus: the key is let go', async () => {
  const page = await startProgram(env.browser, env.url, 'wavedemo');
  const unbent = reference('wavedemo', ['r:39'], { 'quazmor.pcx': readFileSync(join(PACK_DIR, 'quazmor.pcx')) });
  await page.keyboard.down('Space');
  await waitUntil('the unbent picture', async () => differingBands(await picture(page), unbent)?.length === 0);
  await page.focus('#png');
  // Released: the picture bends again.
  await waitUntil('the wave', async () => differingBands(await picture(page), unbent)?.length > 0);
  await page.keyboard.up('Space');
  await page.close();
});

test('Alt+Enter toggles full screen; a program that ended runs again', async () => {
  const page = await startProgram(env.browser, env.url, 'logoview');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => document.fullscreenElement === null);
  // Neither reached the program: the logo still waits for its first key.
  assert.equal(await page.evaluate(() => zenthPage.run.ended), false);

  await page.keyboard.press('Space');
  await page.keyboard.press('Space');
  await exitOf(page);
  await page.click('#again');
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null && !zenthPage.run.ended);
  assert.equal(await page.evaluate(() => document.getElementById('exit').hidden), true);
  await page.keyboard.press('Space');
  await page.keyboard.press('Space');
  assert.equal((await exitOf(page)).code, 0);
  await page.close();
});

test('ZENTHAPP waiting at its menu leaves the page idle', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  await page.keyboard.press('Space');
  const menu = reference('ZENTHAPP', ['k:20:39']);
  await waitUntil('the menu', async () => differingBands(await picture(page), menu)?.length === 0);
  const counts = () => page.evaluate(() => ({ waits: zenthPage.run.waits, frames: zenthPage.run.frames }));
  await page.evaluate(() => {
    const run = zenthPage.run;
    const wait = run.wait.bind(run);
    run.waits = 0;
    run.wait = (ms) => { ++run.waits; return wait(ms); };
  });
  const before = await counts();
  await new Promise((r) => setTimeout(r, 1000));
  const later = await counts();
  // At most the cursor's blinks (8.75 a second) wake it.
  assert.ok(later.waits - before.waits <= 10, `${later.waits - before.waits} wake-ups in a second`);
  assert.ok(later.frames - before.frames <= 10, `${later.frames - before.frames} frames in a second`);
  await page.close();
});
