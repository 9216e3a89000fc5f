// What the page's tests share: the page served from 127.0.0.1 (with or
// without the isolation headers) and every request the server saw, Debian's
// Chromium driven by playwright-core, test images written as PNG, and the
// native library's result on them through the morvane command.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');
const requireWeb = createRequire(path.join(root, 'web/package.json'));
const fastPng = await import(pathToFileURL(requireWeb.resolve('fast-png')).href);
const { startServer } = await import(pathToFileURL(path.join(root, 'tools/serve-web.mjs')).href);
const { launchChromium } = await import(pathToFileURL(path.join(root, 'tools/chromium.mjs')).href);

export const site = process.env.KELVORIN_WEB_SITE ?? path.join(root, 'build/web/site');
export const morvane = process.env.KELVORIN_MORVANE ?? path.join(root, 'build/native/command/morvane');

// A folder of this run's files, removed at exit.
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-web-'));
process.on('exit', () => fs.rmSync(scratch, { recursive: true, force: true }));

export function launchBrowser() {
  return launchChromium();
}

// The page (from `root`, the built one by default) served as `isolated`
// says; requests lists every address asked for, by the browser, its workers
// and anything else.
export async function servePage({ isolated = true, root: folder = site } = {}) {
  const requests = [];
  const { server, url } = await startServer(folder, { isolated, onRequest: (method, address) => requests.push(address) });
  return { url, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// A new tab on the page with its core ready; every request the browser
// makes (pages and workers) goes into browserRequests. query: the page's
// own, such as ?threads=2.
export async function openPage(browser, url, { deviceScaleFactor = 1, browserRequests = [], query = '' } = {}) {
  const context = await browser.newContext({ acceptDownloads: true, deviceScaleFactor, viewport: { width: 1280, height: 900 } });
  context.on('request', (request) => browserRequests.push(request.url()));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(url + query);
  await page.waitForFunction(() => document.body.dataset.threads !== undefined);
  return { context, page, errors };
}

// Noise over smooth gradients, so that both the iterations' spread and
// single pixels show; alpha (channels 2 and 4) over the whole range, 0
// included with colour under the transparent pixels, or from alphaFloor up.
export function makeImage(width, height, channels, seed = 1, alphaFloor = 0) {
  const data = new Uint8Array(width * height * channels);
  let state = seed >>> 0 || 1;
  const noise = () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) & 0xff;
  };
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const at = (y * width + x) * channels;
      for (let c = 0; c < (channels >= 3 ? 3 : 1); c += 1) {
        const smooth = ((x * (c + 1) * 7 + y * (3 - c) * 5) >> 2) & 0xff;
        data[at + c] = (smooth + (noise() >> 2)) & 0xff;
      }
      if (channels % 2 === 0) {
        data[at + channels - 1] = alphaFloor > 0 ? Math.max(alphaFloor, noise()) : (x + y) % 7 === 0 ? 0 : noise();
      }
    }
  }
  return { width, height, channels, data };
}

export function writePng(name, image) {
  return writePngAt(path.join(scratch, name), image);
}

export function writePngAt(file, image) {
  fs.writeFileSync(file, fastPng.encode({ ...image, depth: 8 }));
  return file;
}

export function readPng(file) {
  const png = fastPng.decode(fs.readFileSync(file));
  return { width: png.width, height: png.height, channels: png.channels, data: Buffer.from(png.data) };
}

// The native library's result on a PNG (kelvorin_filter, every thread,
// method 2 from the module's initial state), decoded.
export function reference(input, { light, dark, method }) {
  if (!fs.existsSync(morvane)) {
    throw new Error(`the native morvane command is missing (${morvane}): build it, or set KELVORIN_MORVANE`);
  }
  const output = path.join(scratch, `reference-${path.basename(input, '.png')}-${light}-${dark}-${method}.png`);
  execFileSync(morvane, ['--quiet', '--light', String(light), '--dark', String(dark), '--method', String(method), input, '-o', output]);
  return readPng(output);
}

// The image in another format (the file name's extension and libvips' save
// options in brackets), written by the morvane command with no iterations.
export function convert(input, output) {
  const file = path.join(scratch, output);
  execFileSync(morvane, ['--quiet', '--light', '0', '--dark', '0', input, '-o', file]);
  return file.replace(/\[.*\]$/, '');
}

// Sets the page's controls through their labels, as a person does.
export async function setSettings(page, { light, dark, method }) {
  await page.getByLabel('Light', { exact: true }).fill(String(light));
  await page.getByLabel('Dark', { exact: true }).fill(String(dark));
  await page.getByRole('group', { name: 'Method' }).getByRole('radio', { name: new RegExp(`^${method}`) }).check();
}

export async function openImage(page, file) {
  await page.getByLabel('Image', { exact: true }).setInputFiles(file);
  await page.waitForFunction((name) => document.getElementById('image-size').textContent.startsWith(name), path.basename(file));
}

// Clicks Download and waits for the file; returns { name, image }.
export async function download(page) {
  const [saved] = await Promise.all([page.waitForEvent('download', { timeout: 120_000 }), page.getByRole('button', { name: 'Download' }).click()]);
  const file = path.join(scratch, `download-${Date.now()}-${saved.suggestedFilename()}`);
  await saved.saveAs(file);
  return { name: saved.suggestedFilename(), image: readPng(file) };
}

// Waits until the preview shows the newest settings and returns the canvas's
// pixels with the window they show ({ x, y, width, height, data }: RGBA).
export async function previewPixels(page) {
  await page.waitForFunction(() => document.getElementById('frame').getAttribute('aria-busy') === 'false');
  return page.evaluate(() => {
    const canvas = document.getElementById('preview');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    }
    return { x: Number(canvas.dataset.x), y: Number(canvas.dataset.y), width: canvas.width, height: canvas.height, data: btoa(text) };
  }).then((shown) => ({ ...shown, data: Buffer.from(shown.data, 'base64') }));
}

// The window of an image, as RGBA.
export function crop(image, { x, y, width, height }) {
  const out = Buffer.alloc(width * height * 4);
  const { channels } = image;
  for (let row = 0; row < height; row += 1) {
    for (let column = 0; column < width; column += 1) {
      const from = ((y + row) * image.width + x + column) * channels;
      const to = (row * width + column) * 4;
      for (let c = 0; c < 3; c += 1) {
        out[to + c] = image.data[from + (channels >= 3 ? c : 0)];
      }
      out[to + 3] = channels % 2 === 0 ? image.data[from + channels - 1] : 255;
    }
  }
  return out;
}

// Where the RGBA pixels a canvas shows differ from those painted on it
// (null: nowhere). The canvas keeps colour premultiplied by alpha, so a
// colour comes back exact where alpha is 255 and within the rounding of
// that product elsewhere (not at all where alpha is 0); alpha is exact.
export function canvasDifference(shown, painted, width) {
  let count = 0;
  let first = -1;
  for (let i = 0; i < painted.length; i += 4) {
    const alpha = painted[i + 3];
    const slack = alpha === 255 ? 0 : alpha === 0 ? 255 : Math.ceil(255 / alpha);
    let same = shown[i + 3] === alpha;
    for (let c = 0; c < 3; c += 1) {
      same &&= Math.abs(shown[i + c] - painted[i + c]) <= slack;
    }
    if (!same) {
      count += 1;
      first = first < 0 ? i / 4 : first;
    }
  }
  return count === 0 ? null : `${count} pixels differ, the first at (${first % width}, ${Math.floor(first / width)})`;
}
