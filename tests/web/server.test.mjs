// The page's server (serve.mjs) on a small page folder of its own: it
// serves the page's files and nothing beside them, sends the build's
// compressed copies to a browser that takes them, and answers a bad or
// unknown address with 400 or 404 while going on serving.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';

import { serve } from '../../src/platform/hosts/web/serve.mjs';
import { scratch } from './support.mjs';

const folder = scratch('serve');
const page = join(folder.dir, 'page');
const SCRIPT = 'console.log("the page");\n'.repeat(40);
let server = null;
let port = 0;
// How long a connection may stand silent before the test gives up on it:
// the server runs in this test's own process, which a busy machine slows.
const ANSWER_MS = 60_000;

before(async () => {
  mkdirSync(join(page, 'icons'), { recursive: true });
  writeFileSync(join(page, 'index.html'), '<!doctype html><title>KADRIX</title>\n');
  writeFileSync(join(page, 'page.js'), SCRIPT);
  writeFileSync(join(page, 'page.js.gz'), gzipSync(SCRIPT));
  writeFileSync(join(page, 'page.js.br'), brotliCompressSync(SCRIPT));
  writeFileSync(join(page, 'icons', 'kadrix-48.png'), 'png');
  // What lies beside the page in the build folder is never served.
  writeFileSync(join(folder.dir, 'CMakeCache.txt'), 'CMAKE_HOME_DIRECTORY=/secret\n');
  server = await serve(page, 0);
  port = server.address().port;
});

after(() => {
  try {
    if (server) server.close();
  } finally {
    folder.remove();
  }
});

// One request as written, byte for byte (no client library tidies the
// address first): the status and the headers and body of the answer.
function rawRequest(target, headers = {}, method = 'GET') {
  return new Promise((done, failed) => {
    const socket = connect(port, '127.0.0.1');
    const chunks = [];
    socket.setTimeout(ANSWER_MS, () => socket.destroy(new Error(`no answer to ${method} ${target}`)));
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('error', failed);
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split).toString('latin1').split('\r\n');
      const status = Number(head[0].split(' ')[1]);
      const fields = {};
      for (const line of head.slice(1)) {
        const colon = line.indexOf(':');
        fields[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
      }
      done({ status, headers: fields, body: all.subarray(split + 4) });
    });
    const extra = Object.entries(headers).map(([name, value]) => `${name}: ${value}\r\n`).join('');
    socket.write(`${method} ${target} HTTP/1.1\r\nHost: 127.0.0.1\r\n${extra}Connection: close\r\n\r\n`);
  });
}

describe('bad and unknown addresses', () => {
  const cases = [
    ['/%', 400],
    ['//', 400],
    ['/../', 400],
    ['/../CMakeCache.txt', 400],
    ['/%2e%2e/CMakeCache.txt', 400],
    ['/icons/..%2f..%2fCMakeCache.txt', 400],
    ['/page.js%00', 400],
    ['*', 400],
    ['/icons', 404],
    ['/icons/', 404],
    ['/CMakeCache.txt', 404],
    ['/page.js.gz', 404],
    ['/page.js.br', 404],
    ['/nothing.html', 404],
  ];
  for (const [target, status] of cases) {
    test(`GET ${target} is answered ${status}, and the next request is still served`, async () => {
      const bad = await rawRequest(target);
      assert.equal(bad.status, status);
      assert.ok(!bad.body.toString('latin1').includes('secret'));
      const next = await rawRequest('/index.html');
      assert.equal(next.status, 200);
      assert.match(next.body.toString('utf8'), /<title>KADRIX<\/title>/);
    });
  }

  test('a request the HTTP parser cannot read, then the page again', async () => {
    const bad = await new Promise((done) => {
      const socket = connect(port, '127.0.0.1');
      let text = '';
      socket.setTimeout(ANSWER_MS, () => socket.destroy());
      socket.on('data', (chunk) => (text += chunk));
      socket.on('close', () => done(text));
      socket.write('GARBAGE\r\n\r\n');
    });
    assert.match(bad, /^HTTP\/1\.1 400/);
    assert.equal((await rawRequest('/')).status, 200);
  });

  test('only GET and HEAD', async () => {
    const posted = await rawRequest('/index.html', { 'Content-Length': '0' }, 'POST');
    assert.equal(posted.status, 405);
    const head = await rawRequest('/index.html', {}, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
  });
});

describe('compressed copies', () => {
  const cases = [
    ['br, gzip', 'br', brotliDecompressSync],
    ['gzip, deflate, br;q=0', 'gzip', gunzipSync],
    ['gzip', 'gzip', gunzipSync],
    ['', undefined, (bytes) => bytes],
    ['identity', undefined, (bytes) => bytes],
  ];
  for (const [accept, encoding, unpack] of cases) {
    test(`Accept-Encoding "${accept}" gets ${encoding || 'the file as it is'}`, async () => {
      const answer = await rawRequest('/page.js', accept ? { 'Accept-Encoding': accept } : {});
      assert.equal(answer.status, 200);
      assert.equal(answer.headers['content-encoding'], encoding);
      assert.equal(answer.headers['content-type'], 'text/javascript; charset=utf-8');
      assert.equal(Number(answer.headers['content-length']), answer.body.length);
      assert.equal(unpack(answer.body).toString('utf8'), SCRIPT);
    });
  }

  test('a file with no compressed copy goes as it is, with its type', async () => {
    const answer = await rawRequest('/icons/kadrix-48.png', { 'Accept-Encoding': 'br, gzip' });
    assert.equal(answer.status, 200);
    assert.equal(answer.headers['content-encoding'], undefined);
    assert.equal(answer.headers['content-type'], 'image/png');
    assert.equal(answer.body.toString(), 'png');
  });
});
