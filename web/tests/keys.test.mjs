// The browser's own keys: those the programs have no use for (F5, F11,
// zoom, finding but in ZENTHAPP) go to the browser; those the programs use
// stay theirs; Tab and Shift+Tab leave the screen where the program has no
// use for them; the page asks before it is left with a form open, and asks
// for the keyboard lock in its full screen.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { WEB_DIR, open, startProgram, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

// Whether the page kept the browser from doing what the key does: a
// listener on the window, after the page's own, sees it.
async function prevented(page, combo) {
  const keys = combo.split('+');
  await page.evaluate((code) => {
    window.seen = null;
    window.onkeydown = (e) => { if (e.code === code) window.seen = e.defaultPrevented; };
  }, keys[keys.length - 1]);
  for (const k of keys.slice(0, -1)) await page.keyboard.down(k);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const k of keys.slice(0, -1).reverse()) await page.keyboard.up(k);
  return page.evaluate(() => window.seen);
}

const cases = [
  // program, keys, kept by the program
  ['wavedemo', 'F5', false],
  ['wavedemo', 'F11', false],
  ['wavedemo', 'Control+Equal', false],
  ['wavedemo', 'Control+Minus', false],
  ['logoview', 'Control+Digit0', false],
  ['logoview', 'Control+KeyF', false],
  ['ZENTHAPP', 'F5', false],
  ['ZENTHAPP', 'Control+NumpadAdd', false],
  // The programs' keys.
  ['ZENTHAPP', 'Control+KeyF', true],
  ['ZENTHAPP', 'Control+KeyR', true],
  ['ZENTHAPP', 'Tab', true],
  ['ZENTHAPP', 'Escape', true],
  ['ZENTHAPP', 'Control+KeyB', true],
  ['wavedemo', 'NumpadAdd', true],
  ['wavedemo', 'Minus', true],
  ['logoview', 'F1', true],
];

test('keys the programs do not use go to the browser; their own keys stay theirs', async () => {
  const pages = {};
  for (const name of ['ZENTHAPP', 'wavedemo', 'logoview']) pages[name] = await startProgram(env.browser, env.url, name);
  const wrong = [];
  for (const [name, combo, kept] of cases) {
    await pages[name].bringToFront();
    await pages[name].focus('#screen');
    const got = await prevented(pages[name], combo);
    if (got !== kept) wrong.push(`${name} ${combo}: ${got ? 'kept from' : 'left to'} the browser`);
  }
  assert.deepEqual(wrong, []);
  for (const p of Object.values(pages)) await p.close();
});

test('Tab leaves the screen in wavedemo, Shift+Tab everywhere', async () => {
  const wave = await startProgram(env.browser, env.url, 'wavedemo');
  await wave.focus('#screen');
  await wave.keyboard.press('Tab');
  assert.notEqual(await wave.evaluate(() => document.activeElement.id), 'screen');
  await wave.close();
  const zen = await startProgram(env.browser, env.url, 'ZENTHAPP');
  await zen.focus('#screen');
  await zen.keyboard.down('Shift');
  await zen.keyboard.press('Tab');
  await zen.keyboard.up('Shift');
  assert.notEqual(await zen.evaluate(() => document.activeElement.id), 'screen');
  await zen.close();
});

test('with a form open the page asks before it is left; at the menu it does not', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  await page.keyboard.press('Space');
  await new Promise((r) => setTimeout(r, 200));
  // At the menu: closing asks nothing.
  let asked = null;
  page.on('dialog', async (d) => { asked = d.type(); await d.dismiss(); });
  await page.keyboard.press('Enter');
  // The form holds its record file once its first page is drawn.
  await waitUntil('the form', () => page.evaluate(() => zenthPage.run.module.FS.readdir('/zenth').includes('ARTIST.APP')));
  await page.keyboard.type('half an answer');
  await page.close({ runBeforeUnload: true });
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(asked, 'beforeunload');
  assert.equal(page.isClosed(), false, 'still open');
  assert.equal(await page.evaluate(() => zenthPage.run.ended), false);
  await page.close();

  const menu = await startProgram(env.browser, env.url, 'ZENTHAPP');
  await menu.keyboard.press('Space');
  let askedAtMenu = null;
  menu.on('dialog', async (d) => { askedAtMenu = d.type(); await d.dismiss(); });
  await menu.close({ runBeforeUnload: true });
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(askedAtMenu, null);
});

test('in its full screen the page asks for the keyboard lock; the key help names the kept keys', async () => {
  const page = await env.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.locks = 0;
    const kb = navigator.keyboard || {};
    kb.lock = () => { ++window.locks; return Promise.resolve(); };
    kb.unlock = () => {};
    if (!navigator.keyboard) Object.defineProperty(navigator, 'keyboard', { value: kb });
  });
  await page.goto(`${env.url}?run=ZENTHAPP`);
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
  await page.focus('#screen');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
  await page.waitForFunction(() => window.locks === 1);
  const help = await page.$eval('#help', (e) => e.textContent.replace(/\s+/g, ' '));
  assert.match(help, /Ctrl\+N opens a window: use End/);
  assert.match(help, /Ctrl\+T/);
  assert.match(help, /Ctrl\+W/);
  await page.close();
});
