// ZENTHAPP's records in the browser: two tabs at once lose nothing (each
// finished record is stored alone, nothing is ever deleted by a run), and
// the stored records are listed with download and delete whenever the
// page is open.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { WEB_DIR, exitOf, fillForm, formKeys, open, reference, startProgram, storedRecords, waitUntil } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

const ARTIST = [['me, "myself"', 'Zoë', 'Ñoño', '', '£5', 'a,b', '', '18', '', '', 'x', '', '', 'ans', 'yes', '', 'no'],
  ['café ü']];
const COURIER = [['courier', 'Kai', '', 'DE', '', '', '', '', '', '', '', '', '14', '16', '15', '13'], ['line one', 'two']];

// Once the program has put the record in place, and a moment for the page
// to store it.
async function written(page, name) {
  await waitUntil(`${name} written`, () => page.evaluate((n) => {
    try { return zenthPage.run.module.FS.stat('/zenth/' + n).size > 0; } catch { return false; }
  }, name));
  await new Promise((r) => setTimeout(r, 500));
}

// From the pause prompt (or the menu, where Space does nothing).
async function quit(page) {
  await page.keyboard.press('Space');
  await page.keyboard.press('Digit4');
  await page.keyboard.press('Enter');
  await exitOf(page, 20000);
}

// Tab A opens ZENTHAPP first and waits at its menu; tab B writes its record
// (or A writes first); then the other finishes its own form or just quits.
const cases = [
  ['B writes ARTIST.APP, then A writes COURIER.APP', 'B', 'courier'],
  ['B writes ARTIST.APP, then A quits', 'B', 'quit'],
  ['A writes ARTIST.APP, then B (opened before) writes COURIER.APP', 'A', 'courier'],
  ['A writes ARTIST.APP, then B (opened before) quits', 'A', 'quit'],
];

for (const [what, first, then] of cases) {
  test(`two tabs: ${what}: both records kept`, async () => {
    const ctx = await env.browser.createBrowserContext();
    try {
      const a = await startProgram(ctx, env.url, 'ZENTHAPP');
      const b = await startProgram(ctx, env.url, 'ZENTHAPP');
      const [writer, other] = first === 'B' ? [b, a] : [a, b];
      await writer.bringToFront();
      await fillForm(writer, 1, ...ARTIST);
      await written(writer, 'ARTIST.APP');
      await other.bringToFront();
      if (then === 'courier') {
        await fillForm(other, 2, ...COURIER);
        await written(other, 'COURIER.APP');
      }
      await quit(other);
      await new Promise((r) => setTimeout(r, 300));
      const got = await storedRecords(ctx, env.url);
      const artist = reference('ZENTHAPP', formKeys(1, ...ARTIST)).file('ARTIST.APP');
      assert.deepEqual(got['ARTIST.APP'], artist, 'ARTIST.APP as natively written');
      if (then === 'courier') {
        const courier = reference('ZENTHAPP', formKeys(2, ...COURIER)).file('COURIER.APP');
        assert.deepEqual(got['COURIER.APP'], courier, 'COURIER.APP as natively written');
      } else {
        assert.equal(got['COURIER.APP'], undefined);
      }
    } finally {
      await ctx.close();
    }
  });
}

test('the stored records are listed after a reload and another program; download and delete', async () => {
  const ctx = await env.browser.createBrowserContext();
  try {
    const page = await startProgram(ctx, env.url, 'ZENTHAPP');
    await fillForm(page, 1, ...ARTIST);
    await page.waitForSelector('#records tr[data-record="ARTIST.APP"]');
    // Another program, then a reload: the record is still offered.
    await page.click('#programs button[data-program="logoview"]');
    await page.reload();
    await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
    const row = await page.waitForSelector('#records tr[data-record="ARTIST.APP"]', { timeout: 5000 });
    const native = reference('ZENTHAPP', formKeys(1, ...ARTIST)).file('ARTIST.APP');
    const cells = await row.$$eval('td', (tds) => tds.map((td) => td.textContent));
    assert.equal(cells[0], 'ARTIST.APP');
    assert.equal(cells[1], `${native.length} bytes`);
    assert.ok(!Number.isNaN(Date.parse(cells[2])) || cells[2].length > 5, `a date: ${cells[2]}`);
    // The page says where the records are.
    assert.match(await page.$eval('#records', (e) => e.textContent), /kept in this browser/);

    const downloads = mkdtempSync(join(tmpdir(), 'zenth-web-dl-'));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: ctx.id });
    await page.click('#records a[download="ARTIST.APP"]');
    const got = await waitUntil('the download', async () =>
      readdirSync(downloads).includes('ARTIST.APP') ? readFileSync(join(downloads, 'ARTIST.APP')) : null);
    assert.deepEqual(got, native);

    page.once('dialog', (d) => d.accept());
    await page.click('#records button[data-record="ARTIST.APP"]');
    await page.waitForFunction(() => !document.querySelector('#records tr[data-record="ARTIST.APP"]'));
    assert.deepEqual(await storedRecords(ctx, env.url), {});
  } finally {
    await ctx.close();
  }
});

test('records the earlier page kept (its copy of the folder in IndexedDB) are taken over', async () => {
  const ctx = await env.browser.createBrowserContext();
  try {
    const page = await ctx.newPage();
    await page.goto(env.url);
    const record = Buffer.from('"kept","by","the","earlier","page"\r\n');
    // As the earlier page stored its folder: Emscripten's IDBFS, database
    // "/zenth", store FILE_DATA keyed by path.
    await page.evaluate((bytes) => new Promise((ok, fail) => {
      const r = indexedDB.open('/zenth', 21);
      r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
      r.onerror = () => fail(r.error);
      r.onsuccess = () => {
        const tx = r.result.transaction('FILE_DATA', 'readwrite');
        tx.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(bytes) }, '/zenth/ARTIST.APP');
        tx.oncomplete = () => { r.result.close(); ok(); };
      };
    }), Array.from(record));
    await page.reload();
    await page.waitForSelector('#records tr[data-record="ARTIST.APP"]', { timeout: 5000 });
    assert.deepEqual(await storedRecords(ctx, env.url), { 'ARTIST.APP': record });
    const left = await page.evaluate(async () => (await indexedDB.databases()).map((d) => d.name));
    assert.ok(!left.includes('/zenth'), `databases: ${left}`);
    await page.close();
  } finally {
    await ctx.close();
  }
});
