// Serves the page on 127.0.0.1, for players and the page's tests:
//   node serve.mjs FOLDER [PORT]      (port 8040 unless given; 0 for any free one)
// FOLDER is the build's page folder (build-web/page): only the files there
// are served, never anything beside or above it. Each file goes out as the
// build compressed it (FILE.br for a browser that takes brotli, else
// FILE.gz) where such a copy is there. An address that is not a page's file
// gets 404, a malformed one 400, and the server goes on serving.
// As a module, serve(folder, port) starts the same server and resolves to it
// once it listens.
import { readFileSync, readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// The compressed copies beside each file, best first.
const ENCODINGS = [
  ['br', '.br'],
  ['gzip', '.gz'],
];

// Every plain file of the folder and its subfolders, address ("/page.js")
// to where it is, looked at afresh for each request so that a rebuild is
// served at once. A file that is not in this table is never opened.
function pageFiles(root) {
  const files = new Map();
  const visit = (dir, prefix) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = `${prefix}/${entry.name}`;
      if (entry.isDirectory()) visit(join(dir, entry.name), path);
      else if (entry.isFile()) files.set(path, join(dir, entry.name));
    }
  };
  visit(root, '');
  return files;
}

// The address's path, or null when it is not one: a path must start with
// one '/', decode cleanly and hold no empty, '.' or '..' part.
function addressPath(url) {
  if (typeof url !== 'string' || !url.startsWith('/') || url.startsWith('//')) return null;
  const raw = url.split(/[?#]/, 1)[0];
  let path;
  try {
    path = decodeURIComponent(raw);
  } catch {
    return null;
  }
  if (path.includes('\0') || path.includes('\\')) return null;
  const parts = path.split('/').slice(1);
  if (parts.slice(0, -1).some((part) => part === '' || part === '.' || part === '..')) return null;
  const last = parts[parts.length - 1];
  if (last === '.' || last === '..') return null;
  return path;
}

// The encodings the request takes (a q of 0 refuses one).
function accepted(request) {
  const taken = new Set();
  for (const item of String(request.headers['accept-encoding'] || '').split(',')) {
    const [name, ...params] = item.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

function answer(response, status, text) {
  response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': text.length });
  response.end(text);
}

export function serve(folder, port = 8040) {
  const root = resolve(folder);
  const server = createServer((request, response) => {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      response.setHeader('Allow', 'GET, HEAD');
      answer(response, 405, 'only GET and HEAD\n');
      return;
    }
    let path = addressPath(request.url);
    if (path === null) {
      answer(response, 400, 'bad address\n');
      return;
    }
    if (path === '/') path = '/index.html';
    const files = pageFiles(root);
    const file = files.get(path);
    // The compressed copies are served in the place of their file, never
    // by their own names.
    if (!file || ENCODINGS.some(([, suffix]) => path.endsWith(suffix))) {
      answer(response, 404, 'not found\n');
      return;
    }
    const headers = {
      'Content-Type': TYPES[extname(path)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      Vary: 'Accept-Encoding',
    };
    let sent = file;
    const taken = accepted(request);
    for (const [encoding, suffix] of ENCODINGS) {
      const packed = files.get(path + suffix);
      if (packed && taken.has(encoding)) {
        sent = packed;
        headers['Content-Encoding'] = encoding;
        break;
      }
    }
    let bytes;
    try {
      bytes = readFileSync(sent);
    } catch {
      answer(response, 404, 'not found\n');
      return;
    }
    headers['Content-Length'] = bytes.length;
    response.writeHead(200, headers);
    response.end(request.method === 'HEAD' ? undefined : bytes);
  });
  // A request the HTTP parser cannot read ends its own connection only.
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [folder, port = '8040'] = process.argv.slice(2);
  if (!folder) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serve(folder, Number(port)).then(
    (server) => console.log(`KADRIX is at http://127.0.0.1:${server.address().port}/`),
    (error) => {
      console.error(`cannot serve on 127.0.0.1:${port}: ${error.message}`);
      process.exit(1);
    }
  );
}
