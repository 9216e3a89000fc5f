// The web page in Debian's Chromium, as a person uses it: a photo opened
// through the "Image" input, the settings set through their labels, the
// preview against the library's result where it is scrolled, the Download
// against the native library byte for byte (RGB, RGBA with its alpha and
// the colour under it, gray, both methods, odd sizes), the alerts for a file
// that is not an image and for one too large, the keyboard alone, Cancel,
// the page from a plain static server (one thread), and no request to any
// other origin.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  convert,
  crop,
  download,
  launchBrowser,
  makeImage,
  openImage,
  openPage,
  previewPixels,
  reference,
  scratch,
  servePage,
  setSettings,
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
      { name: 'tiny.png', image: makeImage(2, 3, 3, 5), settings: { light: 8, dark: 8, method: 1 } },
      { name: 'photo.jpg.png', image: makeImage(640, 480, 3, 6), settings: { light: 0, dark: 16, method: 1 } },
    ];
    for (const { name, image, settings } of cases) {
      const file = writePng(name, image);
      await openImage(tab.page, file);
      await setSettings(tab.page, settings);
      const result = await download(tab.page);
      assert.equal(result.name, `${path.basename(name, '.png')}-morvane.png`);
      assertSameImage(result.image, reference(file, settings), name);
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

  test('an image past the size limit is refused from its header, with the limit said', async () => {
    // A PNG header of 20000 x 20000 pixels and nothing after it.
    const header = Buffer.from('89504e470d0a1a0a0000000d4948445200004e2000004e200806000000', 'hex');
    const file = path.join(scratch, 'huge.png');
    fs.writeFileSync(file, header);
    await tab.page.getByLabel('Image', { exact: true }).setInputFiles(file);
    await tab.page.getByRole('alert').filter({ hasText: 'up to 100 megapixels' }).waitFor({ timeout: 5000 });
    assert.match(await tab.page.getByRole('alert').textContent(), /20000 x 20000 pixels/);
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

  test('once loaded, the page opens and filters with no network', async () => {
    const { context, page } = await pageOn(server);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await context.setOffline(true);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.threads !== undefined);
    assert.ok(await page.evaluate(() => self.crossOriginIsolated), 'still isolated, from the kept headers');
    const file = writePng('offline.png', makeImage(80, 60, 4, 15));
    await openImage(page, file);
    const settings = { light: 6, dark: 3, method: 1 };
    await setSettings(page, settings);
    assertSameImage((await download(page)).image, reference(file, settings), 'offline');
    await context.close();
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
