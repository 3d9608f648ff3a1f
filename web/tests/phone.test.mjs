// The page on a phone (390 x 844, touch): a tap gives the hidden text input
// the focus so that the system keyboard appears; what it types (input
// events, with the "Unidentified" key downs Android sends) and the key bar
// fill the artist form, and the record is the native program's for the
// same answers; wavedemo scrolls and ends from the key bar.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { PACK_DIR, WEB_DIR, differingBands, exitOf, formKeys, open, picture, reference, startProgram, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

export const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

// A phone keyboard's typing: a key down that names no key, then the text.
async function phoneType(cdp, text) {
  for (const ch of text) {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Unidentified', code: '', windowsVirtualKeyCode: 229 });
    await cdp.send('Input.insertText', { text: ch });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Unidentified', code: '', windowsVirtualKeyCode: 229 });
  }
}
// Its Backspace: the input event asking to delete before the caret.
async function phoneBackspace(page) {
  await page.$eval('#typing', (el) => el.dispatchEvent(new InputEvent('beforeinput',
    { inputType: 'deleteContentBackward', bubbles: true, cancelable: true })));
}
async function tapKey(page, code) {
  await page.tap(`#keybar button[data-code="${code}"]`);
}
// A finger held on a key bar key (several at once: all of them).
async function touch(cdp, page, codes, type) {
  const points = [];
  for (const code of codes) {
    const box = await (await page.$(`#keybar button[data-code="${code}"]`)).boundingBox();
    points.push({ x: box.x + box.width / 2, y: box.y + box.height / 2, id: points.length });
  }
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : points });
}

// The horizontal shift n (1..319) for which the picture is the reference
// moved n pixels to the left, or 0 when none fits.
function shiftOf(pic, ref) {
  const w = ref.width, h = ref.height;
  for (let n = 1; n < w; ++n) {
    let all = true;
    for (let y = 0; y < h && all; ++y)
      for (let x = 0; x < w && all; ++x) {
        const a = (y * w + x) * 4, b = (y * w + (x + n) % w) * 3;
        all = pic.rgba[a] === ref.rgb[b] && pic.rgba[a + 1] === ref.rgb[b + 1] && pic.rgba[a + 2] === ref.rgb[b + 2];
      }
    if (all) return n;
  }
  return 0;
}

const ANSWERS = ['zero "cool"', 'Zoë', 'Ñoño', '', '£5', 'a,b', '', '18', 'ü', '', 'x', '', '', 'ans', 'yes', '', 'no'];
const LINES = ['café, au lait', 'two'];

test('phone: tap, the system keyboard\'s input and the key bar fill the artist form as natively', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP', PHONE);
  const cdp = await page.createCDPSession();
  // The key bar is there, the screen spans the width, cells are larger.
  assert.equal(await page.$eval('#keybar', (e) => e.hidden), false);
  const screen = await (await page.$('#screen')).boundingBox();
  assert.ok(screen.width >= 380, `screen ${screen.width} px wide`);
  await page.tap('#screen');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
  // The landscape hint in text mode on an upright phone.
  assert.equal(await page.$eval('#landscape', (e) => e.hidden), false);

  await tapKey(page, 'Space');            // the pause prompt
  await new Promise((r) => setTimeout(r, 300));
  await tapKey(page, 'ArrowDown');        // the bar to the courier form and back
  await tapKey(page, 'ArrowUp');
  await tapKey(page, 'Enter');            // the artist form
  for (const [i, a] of ANSWERS.entries()) {
    if (i === 1) {
      // Typed with a slip, put right: x typed first, Home, Del.
      await phoneType(cdp, 'x' + a);
      await tapKey(page, 'Home');
      await tapKey(page, 'Delete');
    } else if (i === 2) {
      // A letter too many, taken back with the phone's Backspace.
      await phoneType(cdp, a + 'q');
      await phoneBackspace(page);
    } else {
      await phoneType(cdp, a);
    }
    await tapKey(page, 'Enter');
  }
  for (const l of [...LINES, ...Array(8).fill('')]) {
    await phoneType(cdp, l);
    // The phone keyboard's own Enter for the free text.
    await page.$eval('#typing', (el) => el.dispatchEvent(new InputEvent('beforeinput',
      { inputType: 'insertLineBreak', bubbles: true, cancelable: true })));
  }
  const got = await waitUntil('the record', () => page.evaluate(() => {
    try { return Array.from(zenthPage.run.module.FS.readFile('/zenth/ARTIST.APP')); } catch { return null; }
  }).then((b) => (b && b.length ? Buffer.from(b) : null)));
  const native = reference('ZENTHAPP', formKeys(1, ANSWERS, LINES));
  assert.deepEqual(got, native.file('ARTIST.APP'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('phone: wavedemo starts, scrolls and ends from the key bar', async () => {
  const page = await startProgram(env.browser, env.url, 'wavedemo', PHONE);
  const cdp = await page.createCDPSession();
  const unbent = reference('wavedemo', ['r:39'], { 'quazmor.pcx': readFileSync(join(PACK_DIR, 'quazmor.pcx')) });
  await tapKey(page, 'Space');  // the keys screen
  await waitUntil('the picture', () => page.evaluate(() => zenthPage.display.native()[0] === 320));
  // Space held (unbent), the right arrow held with another finger: the
  // picture moves left.
  await touch(cdp, page, ['Space'], 'touchStart');
  await waitUntil('the unbent picture', async () => differingBands(await picture(page), unbent)?.length === 0);
  await touch(cdp, page, ['Space', 'ArrowRight'], 'touchStart');
  await new Promise((r) => setTimeout(r, 200));
  const n = shiftOf(await picture(page), unbent);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.ok(n > 1, `scrolled by ${n}`);
  await tapKey(page, 'Escape');
  const end = await exitOf(page);
  const native = reference('wavedemo', ['r:39', 'r:01', 'r:81'], { 'quazmor.pcx': readFileSync(join(PACK_DIR, 'quazmor.pcx')) });
  assert.equal(end.code, native.exit);
  assert.deepEqual(page.errors, []);
  await page.close();
});
