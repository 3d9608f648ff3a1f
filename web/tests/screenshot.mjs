// The README's picture of the page: wavedemo's picture (SPACE held) in the
// page, taken in a headless Chromium. node web/tests/screenshot.mjs WEB_DIR OUT.png
import { open, startProgram } from './support.mjs';

const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node web/tests/screenshot.mjs WEB_DIR OUT.png');
  process.exit(2);
}
const env = await open(dir);
try {
  const page = await startProgram(env.browser, env.url, 'wavedemo');
  await page.setViewport({ width: 1000, height: 900 });
  await page.keyboard.down('Space');
  // The picture is on the canvas once the program has shown it whole.
  await page.waitForFunction(() => document.getElementById('screen').width === 320 && zenthPage.run.frames > 2);
  await new Promise((r) => setTimeout(r, 300));
  await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 1000, height: 880 } });
} finally {
  await env.close();
}
