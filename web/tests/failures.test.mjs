// A failure shows in the page in words, with a way to try again: a missing
// program (its .js or .wasm), a missing picture, and the page opened as a
// file rather than served.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test } from 'node:test';
import { WAIT_MS, WEB_DIR, open } from './support.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

const cases = [
  ['ZENTHAPP', 'ZENTHAPP.wasm'],
  ['wavedemo', 'wavedemo.js'],
  ['wavedemo', 'quazmor.pcx'],
  ['logoview', 'zenth.v'],
];

for (const [program, file] of cases) {
  test(`${program} without ${file}: the page says so and starts once it is there`, async () => {
    const ctx = await env.browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.setBypassServiceWorker(true);
      let missing = true;
      await page.setRequestInterception(true);
      page.on('request', (r) => {
        if (missing && new URL(r.url()).pathname === '/' + file) r.respond({ status: 404, body: 'not found' });
        else r.continue();
      });
      await page.goto(`${env.url}?run=${program}`);
      await page.waitForSelector('#problem:not([hidden])', { timeout: WAIT_MS });
      const text = await page.$eval('#problem-text', (e) => e.textContent);
      assert.ok(text.includes(file), `names ${file}: ${text}`);
      assert.equal(await page.$eval('#problem', (e) => e.getBoundingClientRect().height > 0), true);
      missing = false;
      await page.click('#retry');
      await page.waitForFunction(() => zenthPage.firstFrameAt !== null && zenthPage.run, { timeout: WAIT_MS });
      assert.equal(await page.$eval('#problem', (e) => e.hidden), true);
    } finally {
      await ctx.close();
    }
  });
}

test('opened as a file, the page says the folder must be served', async () => {
  const page = await env.browser.newPage();
  await page.goto(pathToFileURL(join(WEB_DIR, 'index.html')).href + '?run=ZENTHAPP');
  await page.waitForSelector('#problem:not([hidden])', { timeout: 5000 });
  assert.match(await page.$eval('#problem-text', (e) => e.textContent), /make web-serve/);
  await page.close();
});
