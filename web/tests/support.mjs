// What the browser tests share: the page in a headless Chromium, the
// native reference (web_reference on the headless front end) and ways to
// look at the page's screen.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { open } from './browser.mjs';

const ROOT = resolve(fileURLToPath(import.meta.url), '../../..');
export const WEB_DIR = process.env.ZENTH_WEB_DIR || join(ROOT, 'build/web');
export const PACK_DIR = process.env.ZENTH_PACK_DIR || join(ROOT, 'build/pack');
const REFERENCE = process.env.ZENTH_WEB_REFERENCE || join(ROOT, 'build/tests/web/web_reference');

export { open };

// The native program's run for the events, in a new folder holding files
// (name -> bytes, null for a directory of that name, { link: PATH } for a
// link to a file).
export function reference(program, events, files = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'zenth-web-ref-'));
  for (const [name, bytes] of Object.entries(files)) {
    if (bytes === null) mkdirSync(join(dir, name));
    else if (bytes.link) symlinkSync(bytes.link, join(dir, name));
    else writeFileSync(join(dir, name), bytes);
  }
  const r = spawnSync(REFERENCE, [program, ...events], { cwd: dir, encoding: 'utf8', maxBuffer: 1 << 26 });
  if (r.status !== 0) throw new Error(`web_reference failed: ${r.stderr}`);
  const out = JSON.parse(r.stdout);
  out.rgb = Buffer.from(out.rgb, 'base64');
  out.stderr = r.stderr;
  out.dir = dir;
  out.file = (name) => readFileSync(join(dir, name));
  return out;
}

// How long a test waits for what the page must show before it fails: long
// enough for a software-rendered page on a machine busy with other tests.
export const WAIT_MS = 30000;

// A new tab (of the browser or of a browser context) with the program
// started, once its first frame is on the canvas; viewport: the tab's
// (puppeteer's setViewport), a desktop window by default.
export async function startProgram(browser, url, program, viewport = { width: 1000, height: 900 }, query = '') {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.setViewport(viewport);
  await page.goto(`${url}?run=${program}${query}`);
  await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null, { timeout: WAIT_MS });
  return page;
}

// The picture F12 saves, as RGBA bytes.
export async function picture(page) {
  const p = await page.evaluate(() => {
    const m = zenthPage.run.module;
    const ptr = m._zw_render(0);
    const w = m._zw_width(), h = m._zw_height();
    const bytes = m.HEAPU8.subarray(ptr, ptr + w * h * 4);
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { width: w, height: h, data: btoa(s) };
  });
  return { width: p.width, height: p.height, rgba: Buffer.from(p.data, 'base64') };
}

// Rows of pixels (bands of `band` rows) where the RGBA picture differs from
// the reference's RGB; null when their sizes differ.
export function differingBands(pic, ref, band = 1) {
  if (pic.width !== ref.width || pic.height !== ref.height) return null;
  const bands = new Set();
  for (let i = 0, n = pic.width * pic.height; i < n; ++i) {
    const a = pic.rgba, b = ref.rgb;
    if (a[i * 4] !== b[i * 3] || a[i * 4 + 1] !== b[i * 3 + 1] || a[i * 4 + 2] !== b[i * 3 + 2] || a[i * 4 + 3] !== 255)
      bands.add(Math.floor(i / pic.width / band));
  }
  return [...bands];
}

export async function waitUntil(what, test, timeout = WAIT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await test();
    if (got) return got;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The exit text area once the program has ended: { code, text }.
export async function exitOf(page, timeout = WAIT_MS) {
  await page.waitForSelector('#exit:not([hidden])', { timeout });
  return page.evaluate(() => ({
    code: Number(document.getElementById('exit-code').textContent),
    text: document.getElementById('exit-text').textContent,
  }));
}

// A key press with what the user's layout types for it (a real key event
// through the browser's input, e.g. an "é" on a French keyboard).
export async function pressTyping(page, code, text) {
  const cdp = await page.createCDPSession();
  const base = { code, key: text, text, unmodifiedText: text };
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...base });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key: text });
  await cdp.detach();
}

// The BIOS keys of the menu's digits and the keys that fill a form in the
// native program: from the title, the pause prompt passed with Space, the
// entry chosen by its digit and Enter, each answer typed and ended with
// Enter, the ten free-text lines, and Space for the pause prompt after it.
export const ENTER = 'k:0d:1c', SPACE = 'k:20:39';
export const DIGIT = (n) => `k:3${n}:0${n + 1}`;
export function formKeys(entry, answers, lines) {
  const free = [...lines, ...Array(10 - lines.length).fill('')];
  return [SPACE, DIGIT(entry), ENTER, ...answers.flatMap((a) => (a ? [`t:${a}`, ENTER] : [ENTER])),
    ...free.flatMap((a) => (a ? [`t:${a}`, ENTER] : [ENTER])), SPACE];
}

// The same on the page's keyboard, from ZENTHAPP's pause prompt; back at
// the menu once the record is written.
export async function fillForm(page, entry, answers, lines) {
  await page.keyboard.press('Space');
  await page.keyboard.press(`Digit${entry}`);
  await page.keyboard.press('Enter');
  const free = [...lines, ...Array(10 - lines.length).fill('')];
  for (const a of [...answers, ...free]) {
    // Characters beyond ASCII as a layout that has them types them.
    for (const ch of a) {
      if (ch.codePointAt(0) < 0x80) await page.keyboard.type(ch);
      else await pressTyping(page, 'KeyQ', ch);
    }
    await page.keyboard.press('Enter');
  }
}

// The records ZENTHAPP finds in its folder when it starts in a new tab:
// name -> bytes.
export async function storedRecords(browser, url) {
  const page = await startProgram(browser, url, 'ZENTHAPP');
  const got = await page.evaluate(async () => {
    const FS = zenthPage.run.module.FS;
    const out = {};
    for (const n of FS.readdir('/zenth')) if (n[0] !== '.') out[n] = Array.from(FS.readFile('/zenth/' + n));
    return out;
  });
  await page.close();
  return Object.fromEntries(Object.entries(got).map(([k, v]) => [k, Buffer.from(v)]));
}

// The page's screen as drawn on the canvas (WebGL or 2D), RGBA, at the
// size the page draws it.
export async function canvasPixels(page) {
  const p = await page.evaluate(async () => {
    const px = await zenthPage.display.pixels();
    let s = '';
    for (let i = 0; i < px.data.length; i += 0x8000) s += String.fromCharCode.apply(null, px.data.subarray(i, i + 0x8000));
    return { width: px.width, height: px.height, data: btoa(s) };
  });
  return { width: p.width, height: p.height, rgba: Buffer.from(p.data, 'base64') };
}

// The network off for the page (puppeteer's setOfflineMode) and for its
// service worker (the same emulation on the worker's own target). A
// dedicated worker, which has no network of its own, answers "Not
// supported" to it, which changes nothing. Resolves once the page can no
// longer reach the server.
export async function goOffline(page) {
  try {
    await page.setOfflineMode(true);
  } catch (e) {
    if (!/Not supported/.test(e.message)) throw e;
  }
  page.offline = [];
  for (const t of page.browserContext().targets().filter((x) => x.type() === 'service_worker')) {
    const cdp = await t.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    page.offline.push(cdp);
  }
  await waitUntil('the network off', () => page.evaluate(() =>
    fetch('/not-here-' + Math.random(), { cache: 'no-store' }).then(() => false, () => true)));
}
