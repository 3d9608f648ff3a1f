// The README's pictures of the page, taken in a headless Chromium:
// wavedemo's picture (SPACE held) on a desktop, and, given a second file,
// ZENTHAPP's artist form on a phone (390 x 844, touch) with the key bar.
// node web/tests/screenshot.mjs WEB_DIR OUT.png [PHONE.png]
import { open, startProgram, waitUntil } from './support.mjs';

const [dir, out, phone] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node web/tests/screenshot.mjs WEB_DIR OUT.png [PHONE.png]');
  process.exit(2);
}
const env = await open(dir);
try {
  const page = await startProgram(env.browser, env.url, 'wavedemo', { width: 1280, height: 800 });
  await page.keyboard.down('Space');
  await new Promise((r) => setTimeout(r, 300));
  await page.keyboard.up('Space');
  await page.keyboard.down('Space');
  // The picture is on the canvas once the program has shown it whole.
  await page.waitForFunction(() => zenthPage.display.native()[0] === 320 && zenthPage.run.frames > 2);
  await new Promise((r) => setTimeout(r, 300));
  await page.screenshot({ path: out });
  await page.close();

  if (phone) {
    const p = await startProgram(env.browser, env.url, 'ZENTHAPP',
      { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
    const cdp = await p.createCDPSession();
    await p.tap('#screen');
    await p.tap('#keybar button[data-code="Space"]');
    await new Promise((r) => setTimeout(r, 300));
    await p.tap('#keybar button[data-code="Enter"]');
    await waitUntil('the form', () => p.evaluate(() => zenthPage.run.module.FS.readdir('/zenth').includes('ARTIST.APP')));
    for (const a of ['zero cool', 'Dade']) {
      await cdp.send('Input.insertText', { text: a });
      await p.tap('#keybar button[data-code="Enter"]');
    }
    await cdp.send('Input.insertText', { text: 'cult' });
    await new Promise((r) => setTimeout(r, 400));
    await p.screenshot({ path: phone });
  }
} finally {
  await env.close();
}
