// A static server for the web page on 127.0.0.1 alone, with the headers
// that make the page cross-origin isolated (so that its core can use
// threads): those the folder's _headers file gives, as the hosts that read
// that file would send them, or else COOP same-origin and COEP
// require-corp on every response.
//
//   node tools/serve-web.mjs [--port N] [--plain] SITE_FOLDER
//
// --port 0 (the default) takes any free port; the address is printed as
// "Serving SITE_FOLDER at http://127.0.0.1:PORT/". --plain leaves the
// isolation headers out, as a plain static host would (the page then runs
// its one-thread core). Also used by the page's tests (startServer).
import { createReadStream, promises as fs } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.map': 'application/json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

const defaultIsolation = [
  {
    pattern: /^/,
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
  },
];

// The rules of a _headers file: each line that starts in the first column
// is a path (a * stands for any characters), and the indented "Name: value"
// lines below it are the headers of the paths it matches.
function headerRules(text) {
  const rules = [];
  for (const line of text.split(/\r?\n/)) {
    const content = line.trim();
    if (content === '' || content.startsWith('#')) {
      continue;
    }
    if (!/^\s/.test(line)) {
      const pattern = content.split('*').map((part) => part.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*');
      rules.push({ pattern: new RegExp(`^${pattern}$`), headers: {} });
      continue;
    }
    const colon = content.indexOf(':');
    if (rules.length === 0 || colon <= 0) {
      throw new Error(`_headers: "${content}" is neither a path nor a header under one`);
    }
    rules.at(-1).headers[content.slice(0, colon).trim()] = content.slice(colon + 1).trim();
  }
  return rules;
}

async function isolationRules(top) {
  let text;
  try {
    text = await fs.readFile(path.join(top, '_headers'), 'utf8');
  } catch {
    return defaultIsolation;
  }
  return headerRules(text);
}

// Resolves with { server, url } once listening. onRequest(method, url) is
// told of every request.
export async function startServer(root, { port = 0, isolated = true, onRequest = null } = {}) {
  const top = path.resolve(root);
  const isolation = isolated ? await isolationRules(top) : [];
  const server = http.createServer(async (request, response) => {
    onRequest?.(request.method, request.url);
    const headers = {
      'Cache-Control': 'no-cache',
      'X-Content-Type-Options': 'nosniff',
      'Cross-Origin-Resource-Policy': 'same-origin',
    };
    let pathname = '/';
    try {
      ({ pathname } = new URL(request.url, 'http://127.0.0.1'));
    } catch {
      // A bad address: answered below, with the headers of /.
    }
    for (const rule of isolation) {
      if (rule.pattern.test(pathname)) {
        Object.assign(headers, rule.headers);
      }
    }
    const reply = (status, text) => {
      response.writeHead(status, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(text);
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      reply(405, 'Only GET and HEAD.\n');
      return;
    }
    let file;
    try {
      const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      file = path.resolve(top, `.${name.endsWith('/') ? `${name}index.html` : name}`);
    } catch {
      reply(400, 'Bad address.\n');
      return;
    }
    if (file !== top && !file.startsWith(top + path.sep)) {
      reply(404, 'Not found.\n');
      return;
    }
    let stat;
    try {
      stat = await fs.stat(file);
    } catch {
      stat = null;
    }
    if (!stat || !stat.isFile()) {
      reply(404, 'Not found.\n');
      return;
    }
    response.writeHead(200, {
      ...headers,
      'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
      'Content-Length': stat.size,
    });
    if (request.method === 'HEAD') {
      response.end();
      return;
    }
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      resolve({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  let port = 0;
  let isolated = true;
  let root = null;
  for (let i = 0; i < args.length; i += 1) {
    if (args[i] === '--port' && i + 1 < args.length) {
      port = Number(args[++i]);
    } else if (args[i] === '--plain') {
      isolated = false;
    } else if (!args[i].startsWith('-') && root === null) {
      root = args[i];
    } else {
      root = null;
      break;
    }
  }
  if (root === null || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node tools/serve-web.mjs [--port N] [--plain] SITE_FOLDER');
    process.exit(2);
  }
  try {
    await fs.access(path.join(root, 'index.html'));
  } catch {
    console.error(`serve-web: ${root} has no index.html (build the page first)`);
    process.exit(1);
  }
  const { url } = await startServer(root, { port, isolated }).catch((error) => {
    console.error(`serve-web: ${error.message}`);
    process.exit(1);
  });
  console.log(`Serving ${root} at ${url}`);
  console.log('Open that address in a browser; Ctrl-C stops the server.');
}
