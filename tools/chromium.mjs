// Debian's Chromium, headless, driven by playwright-core (web/node_modules),
// as the page's tests, its benchmark and its screenshot use it. The browser
// is the one on PATH (or KELVORIN_CHROMIUM): never a download of Playwright's
// own.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const { chromium } = createRequire(path.join(root, 'web/package.json'))('playwright-core');

export function findChromium() {
  if (process.env.KELVORIN_CHROMIUM) {
    return process.env.KELVORIN_CHROMIUM;
  }
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) {
        return file;
      }
    }
  }
  throw new Error('chromium is not on PATH (Debian: apt-get install chromium)');
}

// Without these, Chromium reaches for its own services on the network.
const quietFlags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-default-apps'];

export function launchChromium() {
  return chromium.launch({ executablePath: findChromium(), args: quietFlags });
}
