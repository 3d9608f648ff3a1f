// The browser the tests and the benchmark drive: Debian's Chromium (or the
// one CHROMIUM names), headless, with a fresh profile, through puppeteer-core.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../serve.mjs';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-headless-shell', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {}
  }
  return null;
}

// The page served from dir in a new browser: { browser, url, close }.
export async function open(dir) {
  const executablePath = findChromium();
  if (!executablePath) throw new Error('no Chromium on PATH (set CHROMIUM)');
  const profile = mkdtempSync(join(tmpdir(), 'zenth-chromium-'));
  const args = [
    // WebGL on the CPU (SwiftShader): the page draws with it where it can.
    '--headless', '--disable-gpu', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    // A page in the background still gets its timers and frames.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
  ];
  // Chromium's sandbox does not start as root (CI); users keep it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const { url, server } = await serve(dir);
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath, headless: true, args, ignoreDefaultArgs: ['--headless=new'] });
  } catch (e) {
    server.close();
    rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    browser,
    url,
    async close() {
      await browser.close();
      server.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
