// The web page in Debian's Chromium, as a person uses it: a photo opened
// through the "Image" input, the settings set through their labels, the
// preview against the library's result where it is scrolled, the Download
// against the native library byte for byte (RGB, RGBA with its alpha and
// the colour under it, gray, gray with alpha, both methods, odd sizes), a
// photo opened while another is still opening, the alerts for a file that
// is not an image and for one too large in every format, the keyboard
// alone, Cancel (also as the filter ends), the service worker's files and
// its next version, the page from a plain static server (one thread), and
// no request to any other origin.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  canvasDifference,
  convert,
  crop,
  download,
  launchBrowser,
  makeImage,
  openImage,
  openPage,
  previewPixels,
  reference,
  root,
  scratch,
  servePage,
  setSettings,
  site,
  writePng,
} from './support.mjs';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Every address the browser asked for, in every test, lies on the page's own
// server (or is the page's own blob or data).
const browserRequests = [];
const origins = new Set();
after(() => {
  assert.ok(browserRequests.length > 0);
  const elsewhere = browserRequests.filter((address) => {
    if (address.startsWith('blob:') || address.startsWith('data:')) {
      return false;
    }
    return !origins.has(new URL(address).origin);
  });
  assert.deepEqual(elsewhere, []);
});

async function pageOn(server, options = {}) {
  origins.add(new URL(server.url).origin);
  return openPage(browser, server.url, { ...options, browserRequests });
}

// Where two RGBA windows first differ, for the failure's message.
function difference(actual, expected, width) {
  let count = 0;
  let first = -1;
  for (let i = 0; i < actual.length; i += 1) {
    if (actual[i] !== expected[i]) {
      count += 1;
      first = first < 0 ? i : first;
    }
  }
  const pixel = Math.floor(first / 4);
  return `${count} bytes differ, the first at (${pixel % width}, ${Math.floor(pixel / width)})`;
}

function assertSameImage(actual, expected, what) {
  assert.equal(actual.width, expected.width, `${what}: width`);
  assert.equal(actual.height, expected.height, `${what}: height`);
  assert.equal(actual.channels, expected.channels, `${what}: channels`);
  assert.ok(actual.data.equals(expected.data), `${what}: the pixels differ from the library's`);
}

describe('the page served cross-origin isolated', () => {
  let server;
  let tab;
  before(async () => {
    server = await servePage();
    tab = await pageOn(server);
  });
  after(async () => {
    await tab.context.close();
    await server.close();
    assert.deepEqual(tab.errors, []);
  });

  test('the core runs on threads, as many as the processors', async () => {
    const threads = await tab.page.evaluate(() => Number(document.body.dataset.threads));
    const processors = await tab.page.evaluate(() => navigator.hardwareConcurrency);
    assert.equal(threads, Math.min(processors, 32));
  });

  test("the Download is the library's result on the decoded pixels", async () => {
    const cases = [
      { name: 'odd-rgb.png', image: makeImage(97, 61, 3, 1), settings: { light: 12, dark: 12, method: 2 } },
      { name: 'alpha.png', image: makeImage(150, 101, 4, 2), settings: { light: 8, dark: 8, method: 1 } },
      { name: 'alpha-painted.png', image: makeImage(203, 77, 4, 3), settings: { light: 32, dark: 4, method: 2 } },
      { name: 'gray.png', image: makeImage(33, 29, 1, 4), settings: { light: 5, dark: 9, method: 2 } },
      { name: 'gray-alpha.png', image: makeImage(71, 43, 2, 19), settings: { light: 7, dark: 3, method: 2 } },
      { name: 'tiny.png', image: makeImage(2, 3, 3, 5), settings: { light: 8, dark: 8, method: 1 } },
      { name: 'photo.jpg.png', image: makeImage(640, 480, 3, 6), settings: { light: 0, dark: 16, method: 1 } },
    ];
    for (const { name, image, settings } of cases) {
      const file = writePng(name, image);
      await openImage(tab.page, file);
      await setSettings(tab.page, settings);
      const result = await download(tab.page);
      assert.equal(result.name, `${path.basename(name, '.png')}-morvane.png`);
      const expected = reference(file, settings);
      assertSameImage(result.image, expected, name);
      // The image is smaller than the frame: the preview shows it whole.
      const shown = await previewPixels(tab.page);
      assert.deepEqual([shown.x, shown.y, shown.width, shown.height], [0, 0, image.width, image.height], `${name}: the preview's window`);
      assert.equal(canvasDifference(shown.data, crop(expected, shown), shown.width), null, `${name}: the preview`);
    }
    // Alpha kept as it was, the colour under transparent pixels filtered.
    const alpha = makeImage(150, 101, 4, 2);
    const filtered = reference(writePng('alpha.png', alpha), { light: 8, dark: 8, method: 1 });
    for (let i = 3; i < alpha.data.length; i += 4) {
      assert.equal(filtered.data[i], alpha.data[i]);
    }
  });

  test("the preview shows the full run's pixels where it is scrolled, one image pixel to one device pixel", async () => {
    const file = writePng('large.png', makeImage(2400, 1800, 3, 7));
    for (const deviceScaleFactor of [1, 2]) {
      const { context, page } = await pageOn(server, { deviceScaleFactor });
      await openImage(page, file);
      const settings = { light: 8, dark: 8, method: 2 };
      await setSettings(page, settings);
      // Once the frame's scroll event has come, the page has asked for the
      // new window.
      await page.evaluate(() => new Promise((resolve) => {
        const scroller = document.getElementById('scroller');
        scroller.addEventListener('scroll', resolve, { once: true });
        scroller.scrollLeft = 133;
        scroller.scrollTop = 71;
      }));
      const shown = await previewPixels(page);
      const frame = await page.evaluate(() => {
        const scroller = document.getElementById('scroller');
        return { width: scroller.clientWidth, height: scroller.clientHeight };
      });
      assert.equal(shown.width, Math.min(2400, Math.round(frame.width * deviceScaleFactor)));
      assert.equal(shown.height, Math.min(1800, Math.round(frame.height * deviceScaleFactor)));
      assert.equal(shown.x, Math.round(133 * deviceScaleFactor));
      assert.equal(shown.y, Math.round(71 * deviceScaleFactor));
      const expected = crop(reference(file, settings), shown);
      assert.ok(shown.data.equals(expected),
        `the preview at scale ${deviceScaleFactor}: ${difference(shown.data, expected, shown.width)}`);

      await page.getByRole('button', { name: 'Show the original' }).click();
      const original = await previewPixels(page);
      assert.ok(original.data.equals(crop(makeImage(2400, 1800, 3, 7), original)), 'the original');
      await context.close();
    }
  });

  test('a JPEG is filtered on the pixels the browser decodes, a lossless WebP with alpha on its own', async () => {
    // A JPEG small enough for the preview to show whole: the original's
    // preview is what the browser decoded.
    const source = writePng('photo-source.png', makeImage(200, 150, 3, 16));
    const jpeg = convert(source, 'photo.jpg');
    await openImage(tab.page, jpeg);
    await tab.page.getByRole('button', { name: 'Show the original' }).click();
    const decoded = await previewPixels(tab.page);
    await tab.page.getByRole('button', { name: 'Show the original' }).click();
    assert.equal(decoded.width, 200);
    assert.equal(decoded.height, 150);
    const rgb = Buffer.alloc(200 * 150 * 3);
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      decoded.data.copy(rgb, i, j, j + 3);
    }
    const decodedPng = writePng('photo-decoded.png', { width: 200, height: 150, channels: 3, data: rgb });
    const settings = { light: 8, dark: 8, method: 2 };
    await setSettings(tab.page, settings);
    let result = await download(tab.page);
    assert.equal(result.name, 'photo-morvane.png');
    assertSameImage(result.image, reference(decodedPng, settings), 'the JPEG');

    // Alpha from 1 up, so that the lossless encoder keeps every colour.
    const alpha = writePng('clear-source.png', makeImage(120, 80, 4, 17, 1));
    const webp = convert(alpha, 'clear.webp[lossless]');
    await openImage(tab.page, webp);
    result = await download(tab.page);
    assert.equal(result.name, 'clear-morvane.png');
    assertSameImage(result.image, reference(alpha, settings), 'the WebP, its alpha not premultiplied');
  });

  test('a file that is not an image, or is cut short, gives an alert and changes nothing else', async () => {
    const photo = writePng('kept.png', makeImage(64, 48, 3, 8));
    const cut = (file, name, keep) => {
      const out = path.join(scratch, name);
      const bytes = fs.readFileSync(file);
      fs.writeFileSync(out, bytes.subarray(0, Math.floor(bytes.length * keep)));
      return out;
    };
    const big = writePng('big-source.png', makeImage(300, 200, 3, 18));
    const notes = path.join(scratch, 'notes.png');
    fs.writeFileSync(notes, 'These are notes, not a picture.\n');
    const damaged = [
      [notes, 'not an image'],
      [cut(convert(big, 'cut.jpg'), 'cut-short.jpg', 0.6), 'JPEG file is incomplete'],
      [cut(big, 'cut-short.png', 0.6), 'PNG file is damaged or incomplete'],
      [cut(convert(big, 'cut.webp'), 'cut-short.webp', 0.6), 'WebP file is incomplete'],
    ];
    await openImage(tab.page, photo);
    for (const [file, message] of damaged) {
      await tab.page.getByLabel('Image', { exact: true }).setInputFiles(file);
      await tab.page.getByRole('alert').filter({ hasText: message }).waitFor();
      assert.match(await tab.page.locator('#image-size').textContent(), /^kept\.png: 64 x 48/, path.basename(file));
    }
    const settings = { light: 3, dark: 2, method: 1 };
    await setSettings(tab.page, settings);
    const result = await download(tab.page);
    assert.equal(result.name, 'kept-morvane.png');
    assertSameImage(result.image, reference(photo, settings), 'the image kept');
  });

  test('a photo opened while another is still opening: the latest opening wins', async () => {
    const { context, page, errors } = await pageOn(server);
    const big = writePng('opening-big.png', { width: 6000, height: 4200, channels: 3, data: new Uint8Array(6000 * 4200 * 3).fill(90) });
    const small = writePng('opening-small.png', makeImage(300, 200, 3, 20));
    const settings = { light: 5, dark: 7, method: 2 };
    await setSettings(page, settings);
    const input = page.getByLabel('Image', { exact: true });
    await input.setInputFiles(big);
    await input.setInputFiles(small);
    await page.waitForFunction(() => document.getElementById('image-size').textContent.startsWith('opening-small.png'));
    const shown = await previewPixels(page);
    assert.deepEqual([shown.x, shown.y, shown.width, shown.height], [0, 0, 300, 200], "the view takes the second's size");
    const expected = reference(small, settings);
    assert.ok(shown.data.equals(crop(expected, shown)), 'the preview shows the second');
    assert.equal(await page.locator('#alert').textContent(), '');
    assert.equal(await page.locator('#image-size').textContent(), 'opening-small.png: 300 x 200 pixels');
    assertSameImage((await download(page)).image, expected, 'the second, downloaded');
    await context.close();
    assert.deepEqual(errors, []);
  });

  test('an image past the size limit is refused from its header in every format, wherever the header lies', async () => {
    // Headers of 20000 x 10000 pixels with no image data after them, some
    // after 320 KB of other segments, extensions or boxes.
    const le16 = (v) => [v & 0xff, (v >> 8) & 0xff];
    const le32 = (v) => [...le16(v & 0xffff), ...le16((v >>> 16) & 0xffff)];
    const be16 = (v) => [(v >> 8) & 0xff, v & 0xff];
    const be32 = (v) => [...be16(v >>> 16), ...be16(v & 0xffff)];
    const bytes = (...parts) => Buffer.concat(parts.map((part) => (typeof part === 'string' ? Buffer.from(part, 'latin1') : Buffer.from(part))));
    const box = (type, ...content) => {
      const body = bytes(...content);
      return bytes(be32(8 + body.length), type, body);
    };
    const far = 5;
    const appSegment = bytes([0xff, 0xe1, 0xff, 0xff], Buffer.alloc(0xfffd));
    const frame = bytes([0xff, 0xc0], be16(17), [8], be16(10000), be16(20000), [3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
    const ispe = box('ispe', be32(0), be32(20000), be32(10000));
    const gifXmp = bytes([0x21, 0xff, 11], 'XMP DataXMP', ...Array(1300).fill(bytes([255], Buffer.alloc(255, 0x20))), [0]);
    const cases = [
      ['huge.png', bytes('\x89PNG\r\n\x1a\n', be32(13), 'IHDR', be32(20000), be32(10000), [8, 6, 0, 0, 0])],
      ['huge.jpg', bytes([0xff, 0xd8], frame)],
      ['huge-far.jpg', bytes([0xff, 0xd8], ...Array(far).fill(appSegment), frame)],
      ['huge.webp', bytes('RIFF', le32(22), 'WEBPVP8X', le32(10), [0, 0, 0, 0], le16(19999), [0], le16(9999), [0])],
      ['huge.gif', bytes('GIF89a', le16(20000), le16(10000), [0, 0, 0, 0x3b])],
      ['huge-frame.gif', bytes('GIF89a', le16(100), le16(100), [0, 0, 0], gifXmp, [0x2c], le16(0), le16(0), le16(20000), le16(10000), [0])],
      ['huge.bmp', bytes('BM', le32(54), le32(0), le32(54), le32(40), le32(20000), le32(-10000), le16(1), le16(24), Buffer.alloc(24))],
      ['huge.avif', bytes(box('ftyp', 'avif', be32(0), 'mif1avif'), box('mdat', Buffer.alloc(far * 0x10000)),
        box('meta', be32(0), box('iprp', box('ipco', box('ispe', be32(0), be32(64), be32(64)), ispe))))],
    ];
    const kept = writePng('kept-size.png', makeImage(40, 30, 3, 22));
    await openImage(tab.page, kept);
    for (const [name, content] of cases) {
      const file = path.join(scratch, name);
      fs.writeFileSync(file, content);
      // Cleared, so that the wait below sees this file's alert.
      await tab.page.locator('#alert').evaluate((alert) => (alert.textContent = ''));
      await tab.page.getByLabel('Image', { exact: true }).setInputFiles(file);
      await tab.page.getByRole('alert').filter({ hasText: 'up to 100 megapixels' }).waitFor({ timeout: 5000 });
      assert.match(await tab.page.getByRole('alert').textContent(), /20000 x 10000 pixels \(200 megapixels\)/, name);
      assert.match(await tab.page.locator('#image-size').textContent(), /^kept-size\.png: 40 x 30/, name);
    }

    // Photos of those formats within the limit open, a JPEG's frame header
    // far in included.
    const source = writePng('formats-source.png', makeImage(90, 60, 3, 23));
    const jpeg = fs.readFileSync(convert(source, 'formats.jpg'));
    const farJpeg = path.join(scratch, 'formats-far.jpg');
    fs.writeFileSync(farJpeg, bytes(jpeg.subarray(0, 2), ...Array(far).fill(appSegment), jpeg.subarray(2)));
    const bmp = path.join(scratch, 'formats.bmp');
    const { width, height, data } = makeImage(90, 60, 3, 23);
    const row = Math.ceil((width * 3) / 4) * 4;
    const pixels = Buffer.alloc(row * height);
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        const from = ((height - 1 - y) * width + x) * 3;
        pixels.set([data[from + 2], data[from + 1], data[from]], y * row + x * 3);
      }
    }
    fs.writeFileSync(bmp, bytes('BM', le32(54 + pixels.length), le32(0), le32(54), le32(40), le32(width), le32(height), le16(1), le16(24), le32(0), le32(pixels.length), Buffer.alloc(16), pixels));
    const vips = (name) => {
      const file = path.join(scratch, name);
      execFileSync('vips', ['copy', source, file]);
      return file;
    };
    for (const file of [farJpeg, bmp, vips('formats.gif'), vips('formats.avif')]) {
      await openImage(tab.page, file);
      assert.equal(await tab.page.locator('#image-size').textContent(), `${path.basename(file)}: 90 x 60 pixels`);
    }
    assert.equal(await tab.page.locator('#alert').textContent(), '');
  });

  test('the keyboard alone reaches every control and runs the Download', async () => {
    const { context, page } = await pageOn(server);
    const file = writePng('keys.png', makeImage(120, 90, 3, 9));
    await openImage(page, file);
    await page.locator('body').focus();
    const reached = [];
    for (let i = 0; i < 12; i += 1) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => document.activeElement.id || document.activeElement.name));
    }
    for (const id of ['image', 'light', 'dark', 'method', 'compare', 'download', 'scroller']) {
      assert.ok(reached.includes(id), `${id} is reached with Tab (reached: ${reached.join(', ')})`);
    }
    await page.getByLabel('Light', { exact: true }).focus();
    await page.keyboard.press('ArrowRight');
    await page.getByLabel('Dark', { exact: true }).focus();
    await page.keyboard.press('ArrowLeft');
    await page.getByRole('radio', { name: /^1/ }).focus();
    await page.keyboard.press('ArrowDown');
    assert.ok(await page.getByRole('radio', { name: /^2/ }).isChecked());
    await page.getByRole('button', { name: 'Download' }).focus();
    const [saved] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('Enter')]);
    const out = path.join(scratch, 'keys-download.png');
    await saved.saveAs(out);
    const { readPng } = await import('./support.mjs');
    assertSameImage(readPng(out), reference(file, { light: 9, dark: 7, method: 2 }), 'after the keyboard');
    await context.close();
  });

  test('a photo dropped on the page or pasted opens as from the input', async () => {
    const { context, page } = await pageOn(server);
    for (const [how, seed] of [['drop', 13], ['paste', 14]]) {
      const name = `${how}.png`;
      const file = writePng(name, makeImage(90, 70, 3, seed));
      const bytes = fs.readFileSync(file).toString('base64');
      await page.evaluate(({ how, name, bytes }) => {
        const data = Uint8Array.from(atob(bytes), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([data], name, { type: 'image/png' }));
        const event = how === 'drop'
          ? new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true })
          : new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true });
        document.body.dispatchEvent(event);
      }, { how, name, bytes });
      await page.waitForFunction((n) => document.getElementById('image-size').textContent.startsWith(n), name);
      const settings = { light: 4, dark: 4, method: 2 };
      await setSettings(page, settings);
      const result = await download(page);
      assert.equal(result.name, `${how}-morvane.png`);
      assertSameImage(result.image, reference(file, settings), how);
    }
    await context.close();
  });

  test("the service worker keeps the page's own files alone, a new version's in their place, and the page offline", async () => {
    // A copy of the page, which changes to its next version on the way.
    const folder = path.join(scratch, 'site-versions');
    fs.cpSync(site, folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'Not a file of the page.\n');
    const copy = await servePage({ root: folder });
    const { context, page } = await pageOn(copy);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    // What the page itself never asks for goes by the worker untouched.
    await page.evaluate(() => Promise.all(['notes.txt', 'style.css?v=2', 'missing.js', 'morvane.js.map', 'index.html#top']
      .map((address) => fetch(address).then((response) => response.text()))));
    const cached = () => page.evaluate(async () => {
      const kept = {};
      for (const name of await caches.keys()) {
        kept[name] = (await (await caches.open(name)).keys()).map((request) => request.url).sort();
      }
      return kept;
    });
    // Every file of the folder but the source maps, the worker itself and
    // the files for its hosts, which the page never asks for (a host that
    // reads _headers does not serve it).
    const hostFiles = ['_headers', 'README.txt', 'LICENSE.txt'];
    const pageFiles = fs.readdirSync(site)
      .filter((name) => !name.endsWith('.map') && name !== 'morvane-offline.js' && !hostFiles.includes(name));
    const addresses = ['', ...pageFiles].map((name) => new URL(name, copy.url).href).sort();
    const first = await cached();
    const [firstCache] = Object.keys(first);
    assert.match(firstCache, /^morvane-[0-9a-f]{16}$/);
    assert.deepEqual(first, { [firstCache]: addresses });

    // The next version, made as the build makes it, beside the cache of an
    // older page's worker (with no version) and another page's on the same
    // origin.
    await page.evaluate(async () => {
      await (await caches.open('morvane')).put('older', new Response('older'));
      await (await caches.open('another-page')).put('theirs', new Response('theirs'));
    });
    fs.appendFileSync(path.join(folder, 'style.css'), '\n/* the next version */\n');
    execFileSync(process.execPath, [path.join(root, 'web/writeServiceWorker.mjs'), path.join(root, 'web/page/morvane-offline.js'), folder, ...pageFiles]);
    await page.reload();
    let next = await cached();
    for (const started = Date.now(); firstCache in next || 'morvane' in next || Object.keys(next).length !== 2;) {
      assert.ok(Date.now() - started < 30_000, `the next version took over (caches: ${Object.keys(next).join(', ')})`);
      await new Promise((resolve) => setTimeout(resolve, 100));
      next = await cached();
    }
    const nextCache = Object.keys(next).find((name) => name !== 'another-page');
    assert.match(nextCache, /^morvane-[0-9a-f]{16}$/);
    assert.deepEqual(next, { 'another-page': [new URL('theirs', copy.url).href], [nextCache]: addresses });

    // The next load, with no network, is the new version, and works.
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.threads !== undefined);
    assert.ok(await page.evaluate(() => self.crossOriginIsolated), 'still isolated, from the kept headers');
    assert.match(await page.evaluate(() => fetch('style.css').then((response) => response.text())), /the next version/);
    const file = writePng('offline.png', makeImage(80, 60, 4, 15));
    await openImage(page, file);
    const settings = { light: 6, dark: 3, method: 1 };
    await setSettings(page, settings);
    assertSameImage((await download(page)).image, reference(file, settings), 'offline');
    await context.close();
    await copy.close();
  });

  test('Cancel stops the Download at once and the page goes on', async () => {
    // Two threads, so that the run lasts a second or more on any machine.
    const { context, page } = await pageOn(server, { query: '?threads=2' });
    assert.equal(await page.evaluate(() => document.body.dataset.threads),
      String(await page.evaluate(() => Math.min(2, navigator.hardwareConcurrency))));
    const file = writePng('long.png', makeImage(4000, 3000, 3, 10));
    await openImage(page, file);
    await setSettings(page, { light: 32, dark: 32, method: 2 });
    let downloads = 0;
    page.on('download', () => (downloads += 1));
    await page.getByRole('button', { name: 'Download' }).click();
    await page.waitForFunction(() => document.getElementById('progress').value > 0);
    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('status').filter({ hasText: 'Cancelled.' }).waitFor({ timeout: 10_000 });
    assert.ok(await page.locator('#progress-area').isHidden());
    assert.ok(await page.getByRole('button', { name: 'Download' }).isEnabled());
    const settings = { light: 1, dark: 1, method: 1 };
    await setSettings(page, settings);
    const result = await download(page);
    assert.equal(downloads, 1);
    assertSameImage(result.image, reference(file, settings), 'after the cancel');
    await context.close();
  });

  test('a Cancel pressed as the filter ends cancels the save', async () => {
    const { context, page } = await pageOn(server);
    const file = writePng('quick.png', makeImage(160, 120, 3, 21));
    await openImage(page, file);
    let downloads = 0;
    page.on('download', () => (downloads += 1));
    // Download and Cancel pressed in one task of the page, 2 s apart: the
    // worker filters a photo this small (and encodes it) meanwhile, and its
    // messages wait for the task's end, so that the Cancel comes after the
    // filter's end and before the page hears of it.
    await page.evaluate(() => {
      document.getElementById('download').click();
      const until = performance.now() + 2000;
      while (performance.now() < until) {
        // the worker runs on
      }
      document.getElementById('cancel').click();
    });
    await page.getByRole('status').filter({ hasText: 'Cancelled.' }).waitFor({ timeout: 10_000 });
    const settings = { light: 2, dark: 5, method: 2 };
    await setSettings(page, settings);
    const result = await download(page);
    assert.equal(downloads, 1, 'only the Download after the cancel is saved');
    assertSameImage(result.image, reference(file, settings), 'after the cancel');
    await context.close();
  });
});

describe('the page from a plain static server (not isolated)', () => {
  test('it runs on one thread, gives the same bytes, and a cancel ends its worker', async () => {
    const server = await servePage({ isolated: false });
    const { context, page, errors } = await pageOn(server);
    assert.equal(await page.evaluate(() => document.body.dataset.threads), '1');
    const file = writePng('plain.png', makeImage(301, 203, 4, 11));
    await openImage(page, file);
    const settings = { light: 10, dark: 6, method: 2 };
    await setSettings(page, settings);
    assertSameImage((await download(page)).image, reference(file, settings), 'one thread');

    const long = writePng('plain-long.png', makeImage(3000, 2000, 3, 12));
    await openImage(page, long);
    await setSettings(page, { light: 32, dark: 32, method: 2 });
    await page.getByRole('button', { name: 'Download' }).click();
    await page.waitForFunction(() => document.getElementById('progress').value > 0);
    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('status').filter({ hasText: 'Cancelled.' }).waitFor({ timeout: 5000 });
    // The new worker holds the same image again.
    const small = { light: 2, dark: 0, method: 1 };
    await setSettings(page, small);
    assertSameImage((await download(page)).image, reference(long, small), 'after the cancel');
    await context.close();
    await server.close();
    assert.deepEqual(errors, []);
  });
});
