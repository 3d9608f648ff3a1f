// ZENTHAPP in the page: title, pause prompt and menu as the native program
// draws them, the artist form typed with real key events, its record
// downloaded byte for byte as the native program writes it and kept in
// IndexedDB across reloads, and a form broken off leaving it as it was.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { WAIT_MS, WEB_DIR, differingBands, exitOf, open, picture, pressTyping, reference, startProgram, waitUntil } from './support.mjs';

const ENTER = 'k:0d:1c', SPACE = 'k:20:39';
const ANSWERS = ['zero cool', 'Dade', 'cult', '', '555', 'NY', '5550147', '18', '3', '4', 'neon', '0147', '', 'ans',
  'yes', '2', 'no'];
// The first é typed with a layout's own key, the second as Alt with 1 3 0 on
// the keypad: CP437 0x82 in the record, both.
const FREE_TEXT = 'caf\u00e9\u00e9';
const NATIVE_KEYS = [SPACE, ENTER, ...ANSWERS.flatMap((a) => [`t:${a}`, ENTER]), `t:${FREE_TEXT}`, ENTER,
  ...Array(9).fill(ENTER), SPACE];

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

async function storedRecord(page, name) {
  return page.evaluate((n) => {
    const FS = zenthPage.run.module.FS;
    try { return Array.from(FS.readFile('/zenth/' + n)); } catch { return null; }
  }, name);
}

test('title, pause prompt and menu as the native program draws them; the artist form typed and downloaded', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  const title = reference('ZENTHAPP', []);
  // The pause prompt moves: its row of cells may differ, nothing else.
  const titleRows = await waitUntil('the title', async () => {
    const d = differingBands(await picture(page), title, 16);
    return d && d.length <= 1 ? d : null;
  });
  assert.ok(titleRows.length <= 1);

  await page.keyboard.press('Space');
  const menu = reference('ZENTHAPP', [SPACE]);
  await waitUntil('the menu, cell for cell', async () => differingBands(await picture(page), menu)?.length === 0);

  await page.keyboard.press('Enter');
  for (const a of ANSWERS) {
    await page.keyboard.type(a);
    await page.keyboard.press('Enter');
  }
  for (const ch of FREE_TEXT.slice(0, 3)) await page.keyboard.type(ch);
  await pressTyping(page, 'Digit2', '\u00e9');
  await page.keyboard.down('Alt');
  for (const d of ['Numpad1', 'Numpad3', 'Numpad0']) await page.keyboard.press(d);
  await page.keyboard.up('Alt');
  for (let i = 0; i < 10; ++i) await page.keyboard.press('Enter');
  await page.keyboard.press('Space');

  const downloads = mkdtempSync(join(tmpdir(), 'zenth-web-dl-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  const link = await page.waitForSelector('#records a[download="ARTIST.APP"]', { timeout: WAIT_MS });
  await link.click();
  const got = await waitUntil('the download', async () => {
    const f = readdirSync(downloads).find((n) => n === 'ARTIST.APP');
    return f ? readFileSync(join(downloads, f)) : null;
  });
  const native = reference('ZENTHAPP', NATIVE_KEYS);
  assert.deepEqual(got, native.file('ARTIST.APP'));
  // Back at the menu, as natively.
  await waitUntil('the menu again', async () => differingBands(await picture(page), native)?.length === 0);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the menu bar moves with the grey arrow keys and the digits as natively', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  await page.keyboard.press('Space');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  const moved = reference('ZENTHAPP', [SPACE, 'k:00:50', 'k:00:50', 'k:00:48']);
  await waitUntil('the bar on the second entry', async () => differingBands(await picture(page), moved)?.length === 0);
  await page.keyboard.press('Digit4');
  const four = reference('ZENTHAPP', [SPACE, 'k:00:50', 'k:00:50', 'k:00:48', 'k:34:05']);
  await waitUntil('the bar on the fourth entry', async () => differingBands(await picture(page), four)?.length === 0);
  await page.close();
});

test('the record is kept across reloads; a form broken off leaves it as it was', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  const kept = await waitUntil('the stored record', () => storedRecord(page, 'ARTIST.APP'));
  const native = reference('ZENTHAPP', NATIVE_KEYS);
  assert.deepEqual(Buffer.from(kept), native.file('ARTIST.APP'));

  // Into the form, an answer half typed, then Ctrl+C: the program ends.
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  await page.keyboard.type('replaced?');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  const end = await exitOf(page);
  const broken = reference('ZENTHAPP', [SPACE, ENTER, 't:replaced?', 'k:03:2e']);
  assert.equal(end.code, broken.exit);
  assert.equal(end.text, broken.stderr + broken.text);

  await page.reload();
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
  const after = await waitUntil('the stored record', () => storedRecord(page, 'ARTIST.APP'));
  assert.deepEqual(Buffer.from(after), native.file('ARTIST.APP'));
  const names = await page.evaluate(() => zenthPage.run.module.FS.readdir('/zenth').filter((n) => n[0] !== '.'));
  assert.deepEqual(names, ['ARTIST.APP']);
  await page.close();
});
