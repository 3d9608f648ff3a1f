// The page for a first visit and for every reader: what each program is,
// the keys, focus shown, the screen's text for a screen reader, contrast;
// the address follows the program (Back and Forward move between them), a
// folder without its slash is redirected, the screen fits the window, and
// names from the address are looked up as the page's own programs only.
import assert from 'node:assert/strict';
import { mkdtempSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { WEB_DIR, differingBands, exitOf, open, picture, reference, startProgram, waitUntil } from './support.mjs';
import { serve } from '../serve.mjs';

let env;
before(async () => { env = await open(WEB_DIR); });
after(async () => { await env?.close(); });

// WCAG's contrast ratio of two CSS colours "rgb(r, g, b)".
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/\d+/g).slice(0, 3).map((v) => {
      const s = Number(v) / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('each program says what it is; key help for each; focus shown; the lit button readable', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  const lines = await page.$$eval('#programs li', (lis) => lis.map((li) => li.textContent.replace(/\s+/g, ' ').trim()));
  assert.equal(lines.length, 3);
  for (const l of lines) assert.ok(l.split(' ').length > 5, `a line on what it is: ${l}`);
  const help = await page.$eval('#help', (e) => e.textContent.replace(/\s+/g, ' '));
  for (const words of ['ZENTHAPP', 'wavedemo', 'logoview', 'Ctrl+C or Ctrl+Break ends the program',
    'Esc fades out and quits', 'any key starts the colour flow']) assert.ok(help.includes(words), words);
  await page.focus('#screen');
  const outline = await page.$eval('#monitor', (e) => getComputedStyle(e).outlineStyle);
  assert.notEqual(outline, 'none');
  const lit = await page.$eval('#programs button.on', (b) => [getComputedStyle(b).color, getComputedStyle(b).backgroundColor]);
  assert.ok(contrast(...lit) >= 4.5, `contrast ${contrast(...lit).toFixed(2)}`);
  await page.close();
});

test('the screen as text: ZENTHAPP\'s menu entries, a description of a picture', async () => {
  const page = await startProgram(env.browser, env.url, 'ZENTHAPP');
  await page.keyboard.press('Space');
  const text = await waitUntil('the menu as text', async () => {
    const t = await page.$eval('#screen-text', (e) => e.textContent);
    return t.includes('apply as an artist') ? t : null;
  });
  for (const entry of ['apply as a courier', 'zenth information', 'quit application']) assert.ok(text.includes(entry), entry);
  assert.equal(await page.$eval('#screen-text', (e) => e.getAttribute('aria-live')), 'polite');
  await page.close();
  const wave = await startProgram(env.browser, env.url, 'logoview');
  await waitUntil('the description', async () => /logo/.test(await wave.$eval('#screen-text', (e) => e.textContent)));
  await wave.close();
});

test('the address names the program; Back and Forward move between programs, asking first in a form', async () => {
  const page = await env.browser.newPage();
  await page.goto(env.url);
  await page.click('#programs button[data-program="wavedemo"]');
  await page.waitForFunction(() => zenthPage.firstFrameAt !== null);
  assert.equal(new URL(page.url()).searchParams.get('run'), 'wavedemo');
  await page.click('#programs button[data-program="logoview"]');
  await page.waitForFunction(() => zenthPage.run.name === 'logoview');
  assert.equal(new URL(page.url()).searchParams.get('run'), 'logoview');
  await page.goBack();
  await page.waitForFunction(() => zenthPage.run && zenthPage.run.name === 'wavedemo');
  await page.goForward();
  await page.waitForFunction(() => zenthPage.run && zenthPage.run.name === 'logoview');

  // In a form: Back asks; staying keeps the form where it was.
  await page.click('#programs button[data-program="ZENTHAPP"]');
  await page.waitForFunction(() => zenthPage.run.name === 'ZENTHAPP' && zenthPage.firstFrameAt !== null);
  await page.focus('#screen');
  await page.keyboard.press('Space');
  await new Promise((r) => setTimeout(r, 200));
  await page.keyboard.press('Enter');
  await waitUntil('the form', () => page.evaluate(() => zenthPage.run.module.FS.readdir('/zenth').includes('ARTIST.APP')));
  const run = await page.evaluateHandle(() => zenthPage.run);
  let asked = 0;
  page.on('dialog', async (d) => { ++asked; await d.dismiss(); });
  await page.evaluate(() => history.back());
  await waitUntil('the question', () => asked === 1);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate((r) => zenthPage.run === r && !r.ended, run), true);
  assert.equal(new URL(page.url()).searchParams.get('run'), 'ZENTHAPP');
  await page.close();
});

test('"constructor", "__proto__" and "toString" in the address are no programs', async () => {
  for (const name of ['constructor', '__proto__', 'toString', 'hasOwnProperty']) {
    const page = await env.browser.newPage();
    const asked = [];
    page.on('request', (r) => asked.push(new URL(r.url()).pathname));
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.goto(`${env.url}?run=${name}`);
    await new Promise((r) => setTimeout(r, 300));
    assert.ok(!asked.includes(`/${name}.js`), `asked for /${name}.js`);
    assert.equal(await page.evaluate(() => zenthPage.run), null);
    assert.deepEqual(errors, []);
    await page.close();
  }
});

test('a folder without its slash is redirected to it', async () => {
  const dir = mkdtempSync(join(tmpdir(), 'zenth-web-site-'));
  symlinkSync(WEB_DIR, join(dir, 'pack'));
  const { url, server } = await serve(dir);
  try {
    const r = await fetch(`${url}pack?run=logoview`, { redirect: 'manual' });
    assert.equal(r.status, 301);
    assert.equal(r.headers.get('location'), '/pack/?run=logoview');
    const page = await env.browser.newPage();
    await page.goto(`${url}pack?run=logoview`);
    await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null);
    await page.close();
  } finally {
    server.close();
  }
});

for (const [width, height] of [[1280, 720], [1366, 768]]) {
  test(`at ${width} x ${height} the screen, the program buttons and the tool bar are all in view`, async () => {
    const page = await startProgram(env.browser, env.url, 'ZENTHAPP', { width, height });
    const out = await page.evaluate(() => [...document.querySelectorAll('#programs button, #tools button, #screen')]
      .map((e) => [e.id || e.textContent, e.getBoundingClientRect().bottom, e.getBoundingClientRect().top])
      .filter(([, bottom, top]) => top < 0 || bottom > innerHeight));
    assert.deepEqual(out, []);
    const box = await (await page.$('#screen')).boundingBox();
    assert.ok(box.height > height / 2, `a screen ${box.width} x ${box.height}`);
    await page.close();
  });
}

test('an empty exit text shows no box', async () => {
  const page = await startProgram(env.browser, env.url, 'wavedemo');
  // Keys held as a person holds them: the demo looks once a frame.
  for (const k of ['Space', 'Escape']) {
    await page.keyboard.down(k);
    await new Promise((r) => setTimeout(r, 100));
    await page.keyboard.up(k);
  }
  const end = await exitOf(page);
  const native = reference('wavedemo', ['r:39', 'r:b9', 'r:01', 'r:81'], {});
  assert.equal(end.text, native.stderr + native.text);
  assert.equal(end.text, '');
  assert.equal(await page.$eval('#exit-text', (e) => e.getBoundingClientRect().height), 0);
  await page.close();
});
