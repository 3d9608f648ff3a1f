// Offline and installable: after one visit every program starts with the
// network off (the service worker's copy of the folder), the page has a web
// app manifest with its icons; the server sends ETag, Last-Modified and
// gzip, and answers 304 for a file the browser has.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { WAIT_MS, WEB_DIR, open, goOffline } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

test('after one visit each program starts with the network off', async () => {
  const ctx = await env.browser.createBrowserContext();
  try {
    const page = await ctx.newPage();
    await page.goto(`${env.url}?run=ZENTHAPP`);
    await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
    // The copy is complete once the worker is active.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await (await caches.open('zenth-pack')).keys()).length >= 14, { timeout: WAIT_MS });
    await goOffline(page);
    for (const program of ['ZENTHAPP', 'wavedemo', 'logoview']) {
      await page.goto(`${env.url}?run=${program}`);
      await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null && zenthPage.run, { timeout: WAIT_MS });
      assert.equal(await page.$eval('#problem', (e) => e.hidden), true, program);
    }
  } finally {
    await ctx.close();
  }
});

test('a web app manifest with the icons drawn from the logo', async () => {
  const page = await env.browser.newPage();
  await page.goto(env.url);
  const href = await page.$eval('link[rel="manifest"]', (l) => l.href);
  const manifest = await (await fetch(href)).json();
  assert.equal(manifest.display, 'standalone');
  for (const size of ['192x192', '512x512']) {
    const icon = manifest.icons.find((i) => i.sizes === size);
    const bytes = Buffer.from(await (await fetch(new URL(icon.src, href))).arrayBuffer());
    assert.equal(bytes.subarray(1, 4).toString(), 'PNG');
    assert.equal(bytes.readUInt32BE(16), Number(size.split('x')[0]));
  }
  await page.close();
});

test('the server: ETag, Last-Modified, 304 for what the browser has, gzip when asked', async () => {
  const wasm = readFileSync(join(WEB_DIR, 'wavedemo.wasm'));
  const first = await fetch(`${env.url}wavedemo.wasm`, { headers: { 'Accept-Encoding': 'gzip' } });
  const etag = first.headers.get('etag');
  assert.ok(etag);
  assert.ok(first.headers.get('last-modified'));
  assert.equal(first.headers.get('content-encoding'), 'gzip');
  // fetch undoes the gzip: the bytes are the file's.
  assert.deepEqual(Buffer.from(await first.arrayBuffer()), wasm);
  const again = await fetch(`${env.url}wavedemo.wasm`, { headers: { 'If-None-Match': etag } });
  assert.equal(again.status, 304);
  const page = await fetch(`${env.url}index.html`);
  const since = await fetch(`${env.url}index.html`, { headers: { 'If-Modified-Since': page.headers.get('last-modified') } });
  assert.equal(since.status, 304);
  const plain = await fetch(`${env.url}quazmor.pcx`, { headers: { 'Accept-Encoding': 'identity' } });
  assert.equal(plain.headers.get('content-encoding'), null);
});
