// A screenshot of the web page in headless Chromium, a photograph open in it
// at the given settings, the preview scrolled to (X, Y) of the image:
//   node tools/web-screenshot.mjs SITE IMAGE OUT.png [LIGHT DARK METHOD [X Y]]
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { startServer } = await import(pathToFileURL(path.join(root, 'tools/serve-web.mjs')).href);
const { launchChromium } = await import(pathToFileURL(path.join(root, 'tools/chromium.mjs')).href);

const [site, image, out, light = '12', dark = '12', method = '2', x = '0', y = '0'] = process.argv.slice(2);
if (!out) {
  console.error('usage: node tools/web-screenshot.mjs SITE IMAGE OUT.png [LIGHT DARK METHOD [X Y]]');
  process.exit(2);
}
const { server, url } = await startServer(site);
const browser = await launchChromium();
try {
  const page = await browser.newPage({ viewport: { width: 1100, height: 640 } });
  await page.goto(url);
  await page.waitForFunction(() => document.body.dataset.threads !== undefined);
  await page.getByLabel('Image', { exact: true }).setInputFiles(image);
  await page.waitForFunction(() => document.body.classList.contains('has-image'), null, { timeout: 60_000 });
  await page.getByLabel('Light', { exact: true }).fill(light);
  await page.getByLabel('Dark', { exact: true }).fill(dark);
  await page.getByRole('radio', { name: new RegExp(`^${method}`) }).check();
  await page.evaluate(([left, top]) => {
    const scroller = document.getElementById('scroller');
    scroller.scrollLeft = left / devicePixelRatio;
    scroller.scrollTop = top / devicePixelRatio;
  }, [Number(x), Number(y)]);
  await page.waitForTimeout(200);
  await page.waitForFunction(() => document.getElementById('frame').getAttribute('aria-busy') === 'false');
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  server.close();
}
