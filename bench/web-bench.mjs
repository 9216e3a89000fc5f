// The web page's figures in Debian's Chromium, each beside its anchor
// measured in the same run. Prints figures and checks nothing.
//   node bench/web-bench.mjs SITE TIMING RGBA_PNG JPEG
// SITE: the page's folder; TIMING: the native kelvorin_filter_timing;
// RGBA_PNG and JPEG: a 6000 x 4000 photograph.
//
// - The full run, Light 8 Dark 8, on the RGBA PNG in the page (the worker's
//   time for kelvorin_filter, the best of three) against the native library
//   called the same way, on one thread and on all of them.
// - A slider change to the new preview on screen (the page's own measure,
//   from the input event to the frame after the preview's pixels were
//   drawn): the median and the slowest of ten, for Light 8 Dark 8 on the
//   JPEG, at display scale 1 and 2.
// - The tab's memory: its renderer's resident set before the image, after
//   it was opened, and its peak while the Download filters (from just
//   before the click until the filter is done) and until the file is saved,
//   against one copy of the image's 4-byte pixels.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [site, timing, rgbaPng, jpeg] = process.argv.slice(2);
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { startServer } = await import(pathToFileURL(path.join(root, 'tools/serve-web.mjs')).href);
const { launchChromium } = await import(pathToFileURL(path.join(root, 'tools/chromium.mjs')).href);

const width = 6000;
const height = 4000;
const copyMb = (width * height * 4) / 1e6;
const all = Math.min(os.availableParallelism?.() ?? os.cpus().length, 32);
const { server, url } = await startServer(site);
const browser = await launchChromium();
const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'morvane-web-bench-'));

async function newPage(query = '', deviceScaleFactor = 1) {
  const context = await browser.newContext({ acceptDownloads: true, deviceScaleFactor, viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  await page.goto(url + query);
  await page.waitForFunction(() => document.body.dataset.threads !== undefined);
  return { context, page };
}

async function open(page, file) {
  await page.getByLabel('Image', { exact: true }).setInputFiles(file);
  await page.waitForFunction((name) => document.getElementById('image-size').textContent.startsWith(name),
    path.basename(file), { timeout: 120_000 });
  await page.waitForFunction(() => document.getElementById('frame').getAttribute('aria-busy') === 'false');
}

async function settle(page, light, dark, method) {
  await page.getByLabel('Light', { exact: true }).fill(String(light));
  await page.getByLabel('Dark', { exact: true }).fill(String(dark));
  await page.getByRole('radio', { name: new RegExp(`^${method}`) }).check();
  await page.waitForFunction(() => document.getElementById('frame').getAttribute('aria-busy') === 'false');
}

async function downloadOnce(page) {
  const [saved] = await Promise.all([page.waitForEvent('download', { timeout: 600_000 }),
    page.getByRole('button', { name: 'Download' }).click()]);
  await saved.saveAs(path.join(downloads, 'out.png'));
}

const lastMeasure = (page, name) => page.evaluate((n) => performance.getEntriesByName(n).at(-1)?.duration, name);

// Full run.
const native = {};
for (const line of execFileSync(timing, [String(width), String(height), '3', '1', String(all)]).toString().trim().split('\n')) {
  const [, method, workers, ms] = line.match(/method (\d) workers (\d+): ([\d.]+)/);
  native[`${method}/${workers}`] = Number(ms);
}
console.log(`Full run, Light 8 Dark 8, ${width} x ${height} RGBA, best of three, ms:`);
console.log('case                        page    native   page / native (target)');
for (const threads of [1, all]) {
  const { context, page } = await newPage(`?threads=${threads}`);
  await open(page, rgbaPng);
  for (const method of [1, 2]) {
    await settle(page, 8, 8, method);
    let best = Infinity;
    for (let run = 0; run < 3; run += 1) {
      await downloadOnce(page);
      best = Math.min(best, await lastMeasure(page, 'morvane-filter'));
    }
    const anchor = native[`${method}/${threads}`];
    const target = method === 1 ? 2 : 2.5;
    console.log(`method ${method}, ${String(threads).padStart(2)} thread${threads > 1 ? 's' : ' '}   ${best.toFixed(1).padStart(8)} ${anchor.toFixed(1).padStart(8)}   ${(best / anchor).toFixed(2)} (<= ${target})`);
  }
  await context.close();
}

// Preview.
console.log('\nA slider change to the new preview on screen, 24 MP JPEG, ms (target < 50):');
for (const scale of [1, 2]) {
  const { context, page } = await newPage('', scale);
  await open(page, jpeg);
  const window = await page.evaluate(() => {
    const c = document.getElementById('preview');
    return `${c.width} x ${c.height}`;
  });
  for (const method of [1, 2]) {
    await settle(page, 8, 8, method);
    const times = [];
    for (let i = 0; i < 10; i += 1) {
      const measured = await page.evaluate(() => performance.getEntriesByName('morvane-preview').length);
      await page.getByLabel('Light', { exact: true }).fill(String(i % 2 === 0 ? 7 : 8));
      await page.waitForFunction((count) => performance.getEntriesByName('morvane-preview').length > count, measured);
      times.push(await lastMeasure(page, 'morvane-preview'));
    }
    times.sort((a, b) => a - b);
    console.log(`scale ${scale} (preview ${window}), Light 7/8 Dark 8, method ${method}: median ${times[5].toFixed(1)}, slowest ${times[9].toFixed(1)}`);
  }
  await context.close();
}

// Memory: the renderer processes of the browser, by their resident sets.
function renderers() {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (command.includes('--type=renderer')) {
        found.push(pid);
      }
    } catch {
      // gone meanwhile
    }
  }
  return found;
}
const statusOf = (pid, field) => Number(fs.readFileSync(`/proc/${pid}/status`, 'utf8').match(new RegExp(`${field}:\\s+(\\d+)`))[1]) / 1000;

console.log(`\nThe tab's memory, MB (one copy of the 4-byte pixels: ${copyMb} MB; target: the peak while filtering <= 3 copies):`);
for (const file of [rgbaPng, jpeg]) {
  const before = new Set(renderers());
  const { context, page } = await newPage();
  const tab = renderers().filter((pid) => !before.has(pid));
  const rss = () => Math.max(...tab.map((pid) => statusOf(pid, 'VmRSS')));
  const peak = () => Math.max(...tab.map((pid) => statusOf(pid, 'VmHWM')));
  const reset = () => tab.forEach((pid) => fs.writeFileSync(`/proc/${pid}/clear_refs`, '5'));
  const empty = rss();
  await open(page, file);
  const opened = rss();
  await settle(page, 8, 8, 1);
  reset();
  const done = downloadOnce(page);
  await page.waitForFunction(() => document.getElementById('status').textContent.includes('Saving'), null, { polling: 5, timeout: 600_000 });
  const filtering = peak();
  await done;
  const whole = peak();
  const name = path.extname(file) === '.png' ? 'RGBA PNG' : 'JPEG';
  console.log(`${name}: page ${empty.toFixed(0)}, image open ${opened.toFixed(0)}, peak while filtering ${filtering.toFixed(0)} (${((filtering - empty) / copyMb).toFixed(2)} copies above the page), peak until saved ${whole.toFixed(0)} (${((whole - empty) / copyMb).toFixed(2)} copies)`);
  await context.close();
}

await browser.close();
server.close();
fs.rmSync(downloads, { recursive: true, force: true });
