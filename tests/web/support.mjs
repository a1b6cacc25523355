// What the browser build's tests share: where the builds are, the headless
// runners (native and under node), the golden cases, PNG pictures as pixels,
// and the page served on 127.0.0.1 in Debian's chromium.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const WEB_BUILD = resolve(ROOT, process.env.KADRIX_WEB_BUILD || 'build-web');
export const NATIVE_RUNNER = resolve(ROOT, process.env.KADRIX_NATIVE_RUNNER || 'build/kadrix-headless');
export const NODE_RUNNER = join(WEB_BUILD, 'kadrix-headless.js');
// The page as the build lays it out for serving.
export const PAGE = join(WEB_BUILD, 'page');
export const GOLDEN = join(ROOT, 'tests/golden');

// What the game's clock says when the page starts, in seconds, as the
// runner's --clock says it: the game seeds its chance from it, so the
// browser's games meet the same enemy as the runner's.
export const CLOCK_SECONDS = 1000;

// A fresh folder of its own for one test, removed by the returned function.
export function scratch(name) {
  const dir = mkdtempSync(join(tmpdir(), `kadrix-web-${name}-`));
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

// Runs a runner (NATIVE_RUNNER or NODE_RUNNER) in `dir` with `args`: its
// exit status and what it printed.
export function runRunner(runner, dir, args) {
  const command = runner.endsWith('.js') ? process.execPath : runner;
  const words = runner.endsWith('.js') ? [runner, ...args] : args;
  const run = spawnSync(command, words, { cwd: dir, encoding: 'buffer', timeout: 600_000 });
  if (run.error) throw run.error;
  return { status: run.status, signal: run.signal, stdout: run.stdout, stderr: run.stderr };
}

// Every file of a folder and its subfolders: relative path -> bytes.
export function filesOf(dir, prefix = '') {
  const files = new Map();
  for (const entry of readdirSync(join(dir, prefix), { withFileTypes: true })) {
    const path = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) {
      for (const [p, bytes] of filesOf(dir, path)) files.set(p, bytes);
    } else {
      files.set(path, readFileSync(join(dir, path)));
    }
  }
  return files;
}

// The names of the golden cases, in order.
export function goldenNames() {
  return readdirSync(GOLDEN)
    .filter((name) => name.endsWith('.case'))
    .map((name) => name.slice(0, -'.case'.length))
    .sort();
}

// A golden case file: its status, the runner's arguments, the script and
// the files made in the run's folder first (as tests/tools/golden_test.cpp
// reads them).
export function readCase(name) {
  const c = { name, status: -1, args: [], script: '', files: [] };
  for (const line of readFileSync(join(GOLDEN, `${name}.case`), 'latin1').split('\n')) {
    if (line === '' || line.startsWith('#')) continue;
    const blank = line.indexOf(' ');
    const item = blank < 0 ? line : line.slice(0, blank);
    const rest = blank < 0 ? '' : line.slice(blank + 1);
    if (item === 'status') c.status = Number(rest);
    else if (item === 'args') c.args = rest.split(/\s+/).filter((w) => w !== '');
    else if (item === 'script') c.script += rest + '\n';
    else if (item === 'file') {
      const split = rest.indexOf(' ');
      const text = rest.slice(split + 1).replace(/\\(.)/g, (_, ch) => (ch === 'r' ? '\r' : ch === 'n' ? '\n' : ch));
      c.files.push([rest.slice(0, split), Buffer.from(text, 'latin1')]);
    }
  }
  return c;
}

// Lays out a case's folder: its script and files.
export function prepareCase(c, dir) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(join(dir, 'script.txt'), c.script);
  for (const [path, bytes] of c.files) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), bytes);
  }
}

// The pixels of an 8-bit RGB or RGBA PNG (not interlaced) as RGB bytes.
export function decodePng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
        throw new Error(`a PNG this reader does not take (depth ${depth}, colour ${colour})`);
      }
      channels = colour === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? rows[y * stride + x - channels] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const corner = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += left;
      else if (filter === 2) value += up;
      else if (filter === 3) value += (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      rows[y * stride + x] = value & 0xff;
    }
  }
  if (channels === 3) return { width, height, rgb: rows };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) rows.copy(rgb, i * 3, i * 4, i * 4 + 3);
  return { width, height, rgb };
}

// The RGB bytes of a rectangle of a 640-wide RGB picture.
export function crop(rgb, left, top, width, height) {
  const out = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    rgb.copy(out, y * width * 3, ((top + y) * 640 + left) * 3, ((top + y) * 640 + left + width) * 3);
  }
  return out;
}

// A golden picture of tests/golden as RGB bytes.
export function goldenRgb(name) {
  return decodePng(readFileSync(join(GOLDEN, `${name}.png`))).rgb;
}

// What the native runner shows with `files` in its folder at `ms` (or
// sooner, where the game waits for a key no more of `script` types), played
// by `script` (SPACE at the title unless told) on `date`, its clock starting
// at CLOCK_SECONDS: RGB bytes.
export function nativePicture({ files = {}, args, ms, script = '0 type \\s\n', date = '2000-01-01' }) {
  const run = scratch('native');
  try {
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(run.dir, name), bytes);
    writeFileSync(join(run.dir, 'script.txt'), script);
    const result = runRunner(NATIVE_RUNNER, run.dir, [
      '--clock', String(CLOCK_SECONDS), '--date', date, '--script', 'script.txt', '--end', 'shot',
      '--until', String(ms), '--', ...args,
    ]);
    assert.ok(result.status === 3 || result.status === 4, `the native runner: ${result.stderr}`);
    return decodePng(readFileSync(join(run.dir, 'shot.png'))).rgb;
  } finally {
    run.remove();
  }
}

// The tones the native runner logs for `script` until `until` ms, its clock
// starting at `clock` seconds: Hz, 0 for silence, 'beep'.
export function nativeTones(script, args, until, clock = CLOCK_SECONDS) {
  const run = scratch('tones');
  try {
    writeFileSync(join(run.dir, 'script.txt'), script);
    runRunner(NATIVE_RUNNER, run.dir, [
      '--clock', String(clock), '--script', 'script.txt', '--until', String(until), '--tones',
      'tones.txt', '--', ...args,
    ]);
    return readFileSync(join(run.dir, 'tones.txt'), 'latin1')
      .split('\n')
      .filter((line) => line !== '')
      .map((line) => line.split(' '))
      .map(([, what, hz]) => (what === 'on' ? Number(hz) : what === 'off' ? 0 : what));
  } finally {
    run.remove();
  }
}

// The keys of a cut as the runner plays them: up into the field and right,
// 300 ms (six frames of play) each, then down until the cut reaches the
// claimed ground again (browser.mjs's playCut plays the same).
const CUT_KEYS = ['0 down UP', '300 up UP', '300 down RIGHT', '600 up RIGHT', '600 down DOWN'];

// The tones of that cut in the native runner, the game started by the
// script's lines `typed` at 0 ms with `args`.
export function cutTones(typed, args) {
  return nativeTones([...typed, ...CUT_KEYS].join('\n') + '\n', args, 1200);
}

export function haveBuilds() {
  return existsSync(NODE_RUNNER) && existsSync(NATIVE_RUNNER);
}
