// Writes the page's service worker into its folder at build time: the
// worker's script (page/morvane-offline.js) after two lines that give the
// files it keeps (the page's address and the files named, relative to the
// folder) and their version, a digest of the script and of every file's
// name and bytes, so that any change to the page makes a new version.
//
//   node web/writeServiceWorker.mjs SCRIPT SITE_FOLDER FILE...
//
// writes SITE_FOLDER/morvane-offline.js.
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [script, site, ...names] = process.argv.slice(2);
if (!script || !site || names.length === 0) {
  console.error('usage: node writeServiceWorker.mjs SCRIPT SITE_FOLDER FILE...');
  process.exit(2);
}
const body = fs.readFileSync(script);
const digest = createHash('sha256').update(body);
for (const name of names) {
  digest.update(`${name}\0`);
  try {
    digest.update(fs.readFileSync(path.join(site, name)));
  } catch (error) {
    console.error(`writeServiceWorker: ${name} is not in ${site} (${error.code ?? error.message})`);
    process.exit(1);
  }
}
const version = digest.digest('hex').slice(0, 16);
const files = ['./', ...names];
const out = path.join(site, 'morvane-offline.js');
const text = `const version = ${JSON.stringify(version)};\nconst files = ${JSON.stringify(files)};\n${body}`;
// Written whole or not at all: a half-written worker would be installed.
fs.writeFileSync(`${out}.part`, text);
fs.renameSync(`${out}.part`, out);
