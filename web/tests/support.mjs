// What the browser tests share: the page in a headless Chromium, the
// native reference (web_reference on the headless front end) and ways to
// look at the page's screen.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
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
// (name -> bytes, or null for a directory of that name).
export function reference(program, events, files = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'zenth-web-ref-'));
  for (const [name, bytes] of Object.entries(files)) {
    if (bytes === null) mkdirSync(join(dir, name));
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

// A new tab with the program started, once its first frame is on the canvas.
export async function startProgram(browser, url, program) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.setViewport({ width: 1000, height: 900 });
  await page.goto(`${url}?run=${program}`);
  await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null, { timeout: 10000 });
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

export async function waitUntil(what, test, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const got = await test();
    if (got) return got;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// The exit text area once the program has ended: { code, text }.
export async function exitOf(page, timeout = 10000) {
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
