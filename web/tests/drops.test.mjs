// Files dropped on the page in place of the programs' pictures: a short
// file stops the program with the run-time error natively given, and so do
// a directory and a file the browser cannot read; a huge file is read only
// as far as the program can use it; a file goes to the program of its type.
import assert from 'node:assert/strict';
import { closeSync, ftruncateSync, mkdtempSync, openSync, readFileSync, rmSync, writeSync } from 'node:fs';
import { tmpdir } from 'node:os';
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

// A file on the disk, dropped as the browser hands a dragged file over (a
// File backed by the disk, never in memory as a whole).
async function dropDiskFile(page, path) {
  let input = await page.$('#test-file');
  if (!input) {
    await page.evaluate(() => {
      const i = document.createElement('input');
      i.type = 'file';
      i.id = 'test-file';
      i.hidden = true;
      document.body.appendChild(i);
    });
    input = await page.$('#test-file');
  }
  await input.uploadFile(path);
  return page.evaluate(() => {
    window.before = zenthPage.run;
    const dt = new DataTransfer();
    dt.items.add(document.getElementById('test-file').files[0]);
    return document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  });
}

// Once the program the drop started shows its first frame.
async function started(page) {
  await page.waitForFunction(() => zenthPage.run && zenthPage.run !== window.before && zenthPage.run.module &&
    zenthPage.firstFrameAt !== null, { timeout: 20000 });
}

// How many bytes of the files dropped the page has asked the browser for.
async function countReads(page) {
  await page.evaluateOnNewDocument(() => {
    window.bytesRead = 0;
    const ab = Blob.prototype.arrayBuffer;
    Blob.prototype.arrayBuffer = function () { window.bytesRead += this.size; return ab.call(this); };
    const text = FileReader.prototype.readAsArrayBuffer;
    FileReader.prototype.readAsArrayBuffer = function (b) { window.bytesRead += b.size; return text.call(this, b); };
  });
}

// Huge files, sparse on the disk: the picture's bytes where the programs
// read them, nothing between.
function sparse(name, size, pieces) {
  const dir = mkdtempSync(join(tmpdir(), 'zenth-web-big-'));
  const path = join(dir, name);
  const fd = openSync(path, 'w');
  for (const [at, bytes] of pieces) writeSync(fd, bytes, 0, bytes.length, at);
  ftruncateSync(fd, size);
  closeSync(fd);
  return { dir, path };
}

test('logoview: a 3 GiB .v shows its picture as natively, read in part', async () => {
  const logo = readFileSync(join(PACK_DIR, 'zenth.v'));
  const big = sparse('huge.v', 3 * 2 ** 30, [[0, logo.subarray(0, 768 + 64000)]]);
  const page = await env.browser.newPage();
  await countReads(page);
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(`${env.url}?run=logoview`);
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
  await dropDiskFile(page, big.path);
  await started(page);
  const first = reference('logoview', [], { 'zenth.v': { link: big.path } });
  await waitUntil('the picture', async () => !(await page.evaluate(() => zenthPage.run.ended)) &&
    differingBands(await picture(page), first)?.length === 0, 20000);
  assert.ok(await page.evaluate(() => window.bytesRead) <= 1 << 22, 'read in part');
  assert.equal(await page.evaluate(() => zenthPage.run.module.FS.stat('/pack/zenth.v').size), 3 * 2 ** 30);
  await page.close();
  rmSync(big.dir, { recursive: true, force: true });
});

test('wavedemo: a 1 GiB PCX is read in part and shows as natively', async () => {
  const pcx = readFileSync(join(PACK_DIR, 'quazmor.pcx'));
  const size = 2 ** 30;
  const tail = pcx.subarray(pcx.length - 769);
  const body = pcx.subarray(0, pcx.length - 769);
  const big = sparse('huge.pcx', size, [[0, body], [size - 769, tail]]);
  const page = await env.browser.newPage();
  await countReads(page);
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(`${env.url}?run=wavedemo`);
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
  await dropDiskFile(page, big.path);
  await started(page);
  await page.keyboard.down('Space');
  const native = reference('wavedemo', ['r:39'], { 'quazmor.pcx': { link: big.path } });
  await waitUntil('the unbent picture', async () => differingBands(await picture(page), native)?.length === 0, 20000);
  await page.keyboard.up('Space');
  assert.ok(await page.evaluate(() => window.bytesRead) <= 1 << 22, 'read in part');
  await page.close();
  rmSync(big.dir, { recursive: true, force: true });
});

test('drops go by file type; while ZENTHAPP runs a drop is refused with a note', async () => {
  const page = await startProgram(env.browser, env.url, 'wavedemo');
  const logo = readFileSync(join(PACK_DIR, 'zenth.v'));
  await dropFile(page, logo, 'mine.v');
  await page.waitForFunction(() => zenthPage.run.name === 'logoview' && zenthPage.firstFrameAt !== null);
  const first = reference('logoview', [], { 'zenth.v': logo });
  await waitUntil('the logo', async () => differingBands(await picture(page), first)?.length === 0);
  await page.close();

  const zen = await startProgram(env.browser, env.url, 'ZENTHAPP');
  const taken = await zen.evaluate((data) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(data)], 'mine.v'));
    const over = new DragEvent('dragover', { dataTransfer: dt, bubbles: true, cancelable: true });
    const drop = new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true });
    return [document.body.dispatchEvent(over), document.body.dispatchEvent(drop)];
  }, Array.from(logo.subarray(0, 1000)));
  // Both handled by the page (the browser would open the file otherwise).
  assert.deepEqual(taken, [false, false]);
  assert.equal(await zen.evaluate(() => zenthPage.run.name), 'ZENTHAPP');
  assert.match(await zen.$eval('#note', (e) => e.textContent), /wavedemo|logoview/);
  await zen.close();
});
