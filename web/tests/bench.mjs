// The page's goals, measured in a headless Chromium against the page as
// `make web` builds it, side by side in one run with today's page (the
// page of an earlier commit, built by `make bench` into its own folder):
//  - download: everything a first visit loads, gzip -9, against the 400 KB
//    budget (the programs' JavaScript and WebAssembly also against the same
//    programs linked without Asyncify);
//  - load to first screen of each program (a fresh browser context each
//    time, served from 127.0.0.1), against 300 ms; and with the network off
//    on a second visit (the page's offline copy);
//  - wavedemo's frames a second over 5 s from the page's frame counter,
//    against the VGA's 70 Hz (within 1 %), and the main thread's busy time
//    while it runs: at most half of today's;
//  - logoview's colour flow: the main thread's busy time, at most a quarter
//    of today's;
//  - Asyncify's cost in speed, and the page idle at ZENTHAPP's menu.
// node web/tests/bench.mjs [WEB_DIR [WASM_DIR [BASE_DIR]]]
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { open } from './browser.mjs';
import { serve } from '../serve.mjs';
import { WEB_DIR as DEFAULT_DIR, goOffline } from './support.mjs';

const dir = process.argv[2] || DEFAULT_DIR;
// The Emscripten build folder beside it (make web's WEB_BUILD).
const WASM_DIR = process.argv[3] || join(dir, '..', 'wasm');
const BASE_DIR = process.argv[4] || join(dir, '..', 'web-base', 'web');
const hasBase = existsSync(join(BASE_DIR, 'index.html'));
const PROGRAMS = ['ZENTHAPP', 'wavedemo', 'logoview'];
const kb = (n) => (n / 1024).toFixed(1) + ' KB';
const gz = (file) => gzipSync(readFileSync(file), { level: 9 }).length;
// A goal missed is printed as MISSED, as in the native benchmarks; the exit
// status stays for errors (a page that does not load, a program that fails).
const verdict = (ok) => (ok ? 'ok' : 'MISSED');
const col = (v, w = 10) => String(v).padStart(w);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

console.log(`today's page: ${hasBase ? BASE_DIR : '(not built: make bench builds it)'}`);
console.log('download (gzip -9)                 page     today   without Asyncify');
let plainTotal = 0, plainAll = true;
const folderSize = (d) => readdirSync(d).filter((f) => !f.startsWith('.')).reduce((n, f) => n + gz(join(d, f)), 0);
for (const p of PROGRAMS) {
  const size = gz(join(dir, p + '.js')) + gz(join(dir, p + '.wasm'));
  const base = hasBase ? gz(join(BASE_DIR, p + '.js')) + gz(join(BASE_DIR, p + '.wasm')) : null;
  const plainDir = join(WASM_DIR, 'plain');
  let plain = null;
  if (existsSync(join(plainDir, p + '.wasm'))) plain = gz(join(plainDir, p + '.js')) + gz(join(plainDir, p + '.wasm'));
  else plainAll = false;
  plainTotal += plain ?? 0;
  console.log(`  ${p.padEnd(28)} ${col(kb(size))}${col(base === null ? '' : kb(base))}  ${plain === null ? '(not built)' : col(kb(plain))}`);
}
const page1 = gz(join(dir, 'index.html')) + gz(join(dir, 'zenth.js'));
const base1 = hasBase ? gz(join(BASE_DIR, 'index.html')) + gz(join(BASE_DIR, 'zenth.js')) : null;
console.log(`  ${'the page (index.html, zenth.js)'.padEnd(28)} ${col(kb(page1))}${col(base1 === null ? '' : kb(base1))}`);
// The offline copy makes a first visit load the whole folder.
const all = folderSize(dir), baseAll = hasBase ? folderSize(BASE_DIR) : null;
console.log(`  ${'first visit: the folder'.padEnd(28)} ${col(kb(all))}${col(baseAll === null ? '' : kb(baseAll))}` +
  `  ${plainAll ? '' : ''}budget 400.0 KB: ${verdict(all <= 400 * 1024)}`);

const env = await open(dir);
const base = hasBase ? await serve(BASE_DIR) : null;
const urls = { page: env.url, today: base?.url };
const kinds = hasBase ? ['page', 'today'] : ['page'];
try {
  console.log('load to first screen (ms), median of 7      page    today   budget 300');
  for (const p of PROGRAMS) {
    const row = {};
    for (const k of kinds) {
      const times = [];
      for (let i = 0; i < 7; ++i) {
        const ctx = await env.browser.createBrowserContext();
        const page = await ctx.newPage();
        await page.goto(`${urls[k]}?run=${p}`);
        await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null, { timeout: 10000 });
        times.push(await page.evaluate(() => zenthPage.firstFrameAt));
        await ctx.close();
      }
      times.sort((a, b) => a - b);
      row[k] = times[3];
    }
    console.log(`  ${p.padEnd(40)} ${col(row.page.toFixed(0), 6)} ${col(row.today === undefined ? '' : row.today.toFixed(0), 8)}   ${verdict(row.page <= 300)}`);
  }

  // A second visit with the network off: from the page's offline copy.
  {
    const ctx = await env.browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.goto(`${env.url}?run=ZENTHAPP`);
    await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await (await caches.open('zenth-pack')).keys()).length >= 14, { timeout: 10000 });
    await goOffline(page);
    const line = [];
    for (const p of PROGRAMS) {
      const times = [];
      for (let i = 0; i < 5; ++i) {
        await page.goto(`${env.url}?run=${p}`);
        await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null, { timeout: 10000 });
        times.push(await page.evaluate(() => zenthPage.firstFrameAt));
      }
      times.sort((a, b) => a - b);
      line.push(`${p} ${times[2].toFixed(0)} ${verdict(times[2] <= 300)}`);
    }
    console.log(`second visit, network off, first screen (ms, median of 5): ${line.join(', ')}`);
    await ctx.close();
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

  // A program running for 5 s: its frames a second and the page's main
  // thread busy, ms a second (the two pages one after the other, each
  // measured twice, the better kept).
  async function running(url, program, keys) {
    const page = await env.browser.newPage();
    await page.goto(`${url}?run=${program}`);
    await page.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null);
    await page.focus('#screen');
    for (const k of keys) {
      await page.keyboard.down(k);
      await sleep(100);
      await page.keyboard.up(k);
    }
    await page.waitForFunction(() => zenthPage.run.frames > 10);
    await sleep(500);
    const a = await page.evaluate(() => [zenthPage.run.frames, performance.now()]);
    const busyA = (await page.metrics()).TaskDuration;
    await sleep(5000);
    const b = await page.evaluate(() => [zenthPage.run.frames, performance.now()]);
    const busyB = (await page.metrics()).TaskDuration;
    await page.close();
    const seconds = (b[1] - a[1]) / 1000;
    return { fps: (b[0] - a[0]) / seconds, busy: ((busyB - busyA) / seconds) * 1000 };
  }
  const best = async (url, program, keys) => {
    const x = await running(url, program, keys), y = await running(url, program, keys);
    return x.busy <= y.busy ? x : y;
  };
  console.log('running, 5 s                              page    today   goal');
  const wave = {}, flow = {};
  for (const k of kinds) {
    wave[k] = await best(urls[k], 'wavedemo', ['Space']);
    flow[k] = await best(urls[k], 'logoview', ['Space']);
  }
  const t = (x, f) => (x === undefined ? '' : f(x));
  console.log(`  wavedemo frames a second                ${col(wave.page.fps.toFixed(2), 7)} ${col(t(wave.today, (x) => x.fps.toFixed(2)), 8)}   70 +-1 %: ${verdict(Math.abs(wave.page.fps - 70) <= 0.7)}`);
  console.log(`  wavedemo: main thread busy, ms a second ${col(wave.page.busy.toFixed(0), 7)} ${col(t(wave.today, (x) => x.busy.toFixed(0)), 8)}   ` +
    `at most half: ${hasBase ? verdict(wave.page.busy <= wave.today.busy / 2) : '-'}`);
  console.log(`  logoview flow: busy, ms a second        ${col(flow.page.busy.toFixed(0), 7)} ${col(t(flow.today, (x) => x.busy.toFixed(0)), 8)}   ` +
    `at most a quarter: ${hasBase ? verdict(flow.page.busy <= flow.today.busy / 4) : '-'}`);

  // What the browser itself costs a page that draws at every animation
  // frame: a rAF loop alone, and a bare canvas showing a 320 x 200 picture
  // at every frame (putImageData, scaled by CSS): no page can go below these.
  const floor = async (fn) => {
    const p = await env.browser.newPage();
    await p.goto(env.url + '?offline=0&run=');
    await p.evaluate(fn);
    await sleep(1000);
    const t0 = (await p.metrics()).TaskDuration;
    await sleep(3000);
    const t1 = (await p.metrics()).TaskDuration;
    await p.close();
    return ((t1 - t0) / 3) * 1000;
  };
  const loop = await floor(() => { const f = () => requestAnimationFrame(f); f(); });
  const bare = await floor(() => {
    document.body.replaceChildren();
    const c = document.createElement('canvas');
    c.width = 320; c.height = 200; c.style.width = '960px'; c.style.height = '720px';
    document.body.appendChild(c);
    const g = c.getContext('2d'), img = new ImageData(320, 200);
    let n = 0;
    const f = () => { img.data[(n++ * 4) % img.data.length] = 255; g.putImageData(img, 0, 0); requestAnimationFrame(f); };
    f();
  });
  console.log(`  the browser's own floor, ms a second: a rAF loop ${loop.toFixed(0)}, a bare canvas drawing a frame each ${bare.toFixed(0)}`);

  // The page's main thread busy, ms a second over 3 s: ZENTHAPP's pause
  // prompt (an animation), its menu (waiting for a key; the cursor is
  // hidden there), and the page with no program as the baseline.
  const busy = async (run, keys) => {
    const p = await env.browser.newPage();
    await p.goto(run ? `${env.url}?run=${run}` : env.url);
    if (run) await p.waitForFunction(() => window.zenthPage && zenthPage.firstFrameAt !== null);
    await sleep(1500);
    for (const k of keys) await p.keyboard.press(k);
    await sleep(1000);
    const t0 = (await p.metrics()).TaskDuration;
    await sleep(3000);
    const t1 = (await p.metrics()).TaskDuration;
    await p.close();
    return ((t1 - t0) / 3) * 1000;
  };
  const pause = await busy('ZENTHAPP', []), menu = await busy('ZENTHAPP', ['Space']), empty = await busy(null, []);
  console.log(`page busy, ms a second: ZENTHAPP's pause prompt ${pause.toFixed(1)}, at its menu ${menu.toFixed(1)}; ` +
    `no program ${empty.toFixed(1)}`);
} finally {
  await env.close();
  base?.server.close();
}
