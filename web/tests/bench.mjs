// The page's goals, measured in a headless Chromium against the page as
// `make web` builds it, each beside its baseline:
//  - download: the three programs' JavaScript and WebAssembly, gzip -9,
//    against the 400 KB budget, and against the same programs linked
//    without Asyncify (what the DOS-style waits cost in size);
//  - load to first screen of each program (a fresh browser context each
//    time, served from 127.0.0.1), against 300 ms;
//  - wavedemo's frame rate over 5 s from the page's frame counter, against
//    the VGA's 70 Hz (within 1 %).
// node web/tests/bench.mjs [WEB_DIR]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { open } from './browser.mjs';
import { serve } from '../serve.mjs';
import { WEB_DIR as DEFAULT_DIR } from './support.mjs';

const dir = process.argv[2] || DEFAULT_DIR;
// The Emscripten build folder beside it (make web's WEB_BUILD).
const WASM_DIR = process.argv[3] || join(dir, '..', 'wasm');
const PROGRAMS = ['ZENTHAPP', 'wavedemo', 'logoview'];
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const gz = (file) => gzipSync(readFileSync(file), { level: 9 }).length;
let failed = false;
const verdict = (ok) => { if (!ok) failed = true; return ok ? 'ok' : 'MISSED'; };

console.log('download (gzip -9)        page     without Asyncify');
let total = 0, plainTotal = 0, plainAll = true;
for (const p of PROGRAMS) {
  const size = gz(join(dir, p + '.js')) + gz(join(dir, p + '.wasm'));
  const plainDir = join(WASM_DIR, 'plain');
  let plain = null;
  if (existsSync(join(plainDir, p + '.wasm'))) plain = gz(join(plainDir, p + '.js')) + gz(join(plainDir, p + '.wasm'));
  else plainAll = false;
  total += size;
  plainTotal += plain ?? 0;
  console.log(`  ${p.padEnd(22)} ${kb(size).padStart(9)}  ${plain === null ? '(not built)' : kb(plain).padStart(9)}`);
}
console.log(`  ${'all three'.padEnd(22)} ${kb(total).padStart(9)}  ${plainAll ? kb(plainTotal).padStart(9) : ''}` +
  `   budget 400.0 KB: ${verdict(total <= 400 * 1024)}`);

const env = await open(dir);
try {
  console.log('load to first screen (ms)  median   worst   of 7, budget 300');
  for (const p of PROGRAMS) {
    const times = [];
    for (let i = 0; i < 7; ++i) {
      const ctx = await env.browser.createBrowserContext();
      const page = await ctx.newPage();
      await page.goto(`${env.url}?run=${p}`);
      await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null, { timeout: 10000 });
      times.push(await page.evaluate(() => zenthPage.firstFrameAt));
      await ctx.close();
    }
    times.sort((a, b) => a - b);
    const median = times[3], worst = times[6];
    console.log(`  ${p.padEnd(22)} ${median.toFixed(0).padStart(7)} ${worst.toFixed(0).padStart(7)}   ${verdict(median <= 300)}`);
  }

  // Asyncify's speed cost: the programs' own work timed in builds with and
  // without it (bench/web/web_speed.cpp).
  if (existsSync(join(WASM_DIR, 'speed', 'web_speed_plain.wasm'))) {
    const { url, server } = await serve(join(WASM_DIR, 'speed'));
    const times = {};
    for (const variant of ['asyncify', 'plain']) {
      const page = await env.browser.newPage();
      await page.goto(url);
      await page.addScriptTag({ url: `${url}web_speed_${variant}.js` });
      times[variant] = await page.evaluate((v) => new Promise((resolve) => {
        const out = {};
        window['create_web_speed_' + v]({
          print: (line) => {
            const [k, ms] = line.split(' ');
            out[k] = Number(ms);
            if (Object.keys(out).length === 2) resolve(out);
          },
        });
      }), variant);
      await page.close();
    }
    server.close();
    console.log('speed (ms, best of 5)        Asyncify   without   cost');
    for (const k of ['zenthapp_flows_ms', 'wave_frames_ms']) {
      const a = times.asyncify[k], p = times.plain[k];
      const what = k === 'zenthapp_flows_ms' ? 'ZENTHAPP flow x 200' : 'wavedemo 20000 frames';
      console.log(`  ${what.padEnd(24)} ${a.toFixed(1).padStart(9)} ${p.toFixed(1).padStart(9)}  ${((a / p - 1) * 100).toFixed(0).padStart(4)} %`);
    }
  } else {
    console.log('speed: web_speed not built (make bench builds it)');
  }

  const page = await env.browser.newPage();
  await page.goto(`${env.url}?run=wavedemo`);
  await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null);
  await page.keyboard.down('Space');
  await new Promise((r) => setTimeout(r, 100));
  await page.keyboard.up('Space');
  await page.waitForFunction(() => zenthPage.run.frames > 10);
  await new Promise((r) => setTimeout(r, 500));
  const a = await page.evaluate(() => [zenthPage.run.frames, performance.now()]);
  const busyA = (await page.metrics()).TaskDuration;
  await new Promise((r) => setTimeout(r, 5000));
  const b = await page.evaluate(() => [zenthPage.run.frames, performance.now()]);
  const busyB = (await page.metrics()).TaskDuration;
  const seconds = (b[1] - a[1]) / 1000;
  const fps = (b[0] - a[0]) / seconds;
  console.log(`wavedemo frames a second over ${seconds.toFixed(2)} s: ${fps.toFixed(2)}  ` +
    `(70 Hz, within 1 %: ${verdict(Math.abs(fps - 70) <= 0.7)}); ` +
    `page busy ${((busyB - busyA) / seconds * 1000).toFixed(0)} ms a second`);
  await page.close();

  // The page's main thread busy, ms a second over 3 s: ZENTHAPP's pause
  // prompt (an animation), its menu (waiting for a key; the cursor is
  // hidden there), and the page with no program as the baseline.
  const busy = async (run, keys) => {
    const p = await env.browser.newPage();
    await p.goto(run ? `${env.url}?run=${run}` : env.url);
    if (run) await p.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null);
    await new Promise((r) => setTimeout(r, 1500));
    for (const k of keys) await p.keyboard.press(k);
    await new Promise((r) => setTimeout(r, 1000));
    const t0 = (await p.metrics()).TaskDuration;
    await new Promise((r) => setTimeout(r, 3000));
    const t1 = (await p.metrics()).TaskDuration;
    await p.close();
    return ((t1 - t0) / 3) * 1000;
  };
  const pause = await busy('ZENTHAPP', []), menu = await busy('ZENTHAPP', ['Space']), empty = await busy(null, []);
  console.log(`page busy, ms a second: ZENTHAPP's pause prompt ${pause.toFixed(1)}, at its menu ${menu.toFixed(1)}; ` +
    `no program ${empty.toFixed(1)}`);
} finally {
  await env.close();
}
process.exitCode = failed ? 1 : 0;
