// The page in an archive's frame (?embed=1): only the screen and the key
// bar; the page around it hears when a program starts and ends and when a
// record is written, and may start a program. A page of another origin is
// heard, and told anything, only when the address names it (?parent=).
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { WEB_DIR, fillForm, open } from './support.mjs';
import { serve } from '../serve.mjs';

let env, same, other;
const PARENT = `<!doctype html><meta charset="utf-8"><title>archive</title>
<iframe id="f" width="800" height="700"></iframe>
<script>
  window.got = [];
  addEventListener('message', (e) => { if (e.data && e.data.source === 'zenth') got.push(e.data); });
  window.load = (src) => { document.getElementById('f').src = src; };
  window.ask = (program) => document.getElementById('f').contentWindow.postMessage({ type: 'start', program }, '*');
</script>`;

// The pack's folder with the test's parent page beside it (same origin),
// and another server with the parent page alone (another origin).
before(async () => {
  env = await open(WEB_DIR);
  const dir = mkdtempSync(join(tmpdir(), 'zenth-web-embed-'));
  for (const f of readdirSync(WEB_DIR)) symlinkSync(join(WEB_DIR, f), join(dir, f));
  writeFileSync(join(dir, 'parent.html'), PARENT);
  same = await serve(dir);
  const odir = mkdtempSync(join(tmpdir(), 'zenth-web-other-'));
  writeFileSync(join(odir, 'parent.html'), PARENT);
  other = await serve(odir);
});
after(async () => {
  await env?.close();
  same?.server.close();
  other?.server.close();
});

async function parentPage(url, src) {
  const page = await env.browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(url + 'parent.html');
  await page.evaluate((s) => window.load(s), src);
  const frame = await (await page.waitForSelector('#f')).contentFrame();
  await frame.waitForFunction(() => window.zenthPage !== undefined);
  return { page, frame };
}
const got = (page) => page.evaluate(() => window.got);

test('embedded: the screen and the key bar alone; start, end and record messages; a start asked for', async () => {
  const { page, frame } = await parentPage(same.url, `${same.url}?embed=1`);
  const shown = await frame.evaluate(() => ['#screen', '#keybar', '#programs', '#tools', '#records', '#help']
    .map((s) => document.querySelector(s).getBoundingClientRect().height > 0));
  assert.deepEqual(shown, [true, true, false, false, false, false]);
  await page.evaluate(() => window.ask('ZENTHAPP'));
  await frame.waitForFunction(() => zenthPage.run && zenthPage.run.name === 'ZENTHAPP' && zenthPage.firstFrameAt !== null);
  await frame.focus('#screen');
  await fillForm(page, 1, Array(17).fill('a'), []);
  await page.waitForFunction(() => window.got.some((m) => m.type === 'record'), { timeout: 20000 });
  await page.keyboard.press('Space');
  await page.keyboard.press('Digit4');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.got.some((m) => m.type === 'end'), { timeout: 20000 });
  const m = await got(page);
  assert.deepEqual(m.map((x) => x.type), ['start', 'record', 'end']);
  assert.equal(m[0].program, 'ZENTHAPP');
  assert.deepEqual([m[1].name, m[1].size], ['ARTIST.APP', 17 * 4 + 10 * 3 - 1 + 2]);
  assert.equal(m[2].code, 0);
  assert.ok(m[2].text.length > 0, 'the exit text');
  await page.close();
});

test('embedded by another origin: ignored unless named; heard once named', async () => {
  const src = `${same.url}?embed=1`;
  const { page, frame } = await parentPage(other.url, src);
  await page.evaluate(() => window.ask('logoview'));
  await new Promise((r) => setTimeout(r, 500));
  assert.equal(await frame.evaluate(() => zenthPage.run), null);
  assert.deepEqual(await got(page), []);
  await page.close();

  const named = await parentPage(other.url, `${src}&parent=${encodeURIComponent(other.url)}`);
  await named.page.evaluate(() => window.ask('logoview'));
  await named.frame.waitForFunction(() => zenthPage.run && zenthPage.run.name === 'logoview');
  await named.page.waitForFunction(() => window.got.some((m) => m.type === 'start'));
  await named.page.close();
});
