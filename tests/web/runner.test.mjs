// The headless runner compiled for the browser (build-web/kadrix-headless.js
// under node) is the native runner byte for byte: every golden case and a
// set of long random games give the same exit status, the same printed text
// and the same files, and the golden cases still show their golden screens
// (the same text, the same pixels).
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import {
  GOLDEN, NATIVE_RUNNER, NODE_RUNNER, decodePng, filesOf, goldenNames, haveBuilds, prepareCase, readCase,
  runRunner, scratch,
} from './support.mjs';

before(() => {
  assert.ok(haveBuilds(), `needs ${NATIVE_RUNNER} and ${NODE_RUNNER}: build both first`);
});

// Runs both runners on the same folder contents and compares all they did.
function compareRuns(label, layOut, args) {
  const native = scratch(`${label}-native`);
  const web = scratch(`${label}-web`);
  try {
    layOut(native.dir);
    layOut(web.dir);
    const a = runRunner(NATIVE_RUNNER, native.dir, args);
    const b = runRunner(NODE_RUNNER, web.dir, args);
    assert.equal(b.status, a.status, `${label}: exit status`);
    assert.ok(b.stdout.equals(a.stdout), `${label}: standard output differs`);
    assert.ok(b.stderr.equals(a.stderr), `${label}: standard error differs`);
    const filesA = filesOf(native.dir);
    const filesB = filesOf(web.dir);
    assert.deepEqual([...filesB.keys()].sort(), [...filesA.keys()].sort(), `${label}: the files made`);
    for (const [path, bytes] of filesA) {
      assert.ok(filesB.get(path).equals(bytes), `${label}: ${path} differs`);
    }
    return { status: b.status, files: filesB };
  } finally {
    native.remove();
    web.remove();
  }
}

describe('every golden case under node', () => {
  for (const name of goldenNames()) {
    test(name, () => {
      const c = readCase(name);
      const run = compareRuns(name, (dir) => prepareCase(c, dir), c.args);
      assert.equal(run.status, c.status, 'the status of the case file');
      assert.ok(run.files.get('shot.txt').equals(readFileSync(join(GOLDEN, `${name}.txt`))), 'shot.txt');
      // The golden pictures are kept as pixels: the PNG encoder may change.
      const shot = decodePng(run.files.get('shot.png'));
      assert.ok(shot.rgb.equals(decodePng(readFileSync(join(GOLDEN, `${name}.png`))).rgb), 'shot.png');
    });
  }
});

// A small generator of its own, so that every run gets the same games.
function generator(seed) {
  let state = seed >>> 0;
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return Math.floor((state / 2 ** 32) * n);
  };
}

const KEYS = ['UP', 'DOWN', 'LEFT', 'RIGHT', 'KP8', 'KP4', 'KP6', 'KP2', 'SHIFT', 'SPACE', 'RETURN'];
const TYPED = ['\\s', '\\r', 'x', 'Q'];

// Two minutes of a game: keys held and let go at random, now and then a
// typed key, and the suspend dialog opened and played on from, so that
// rounds, deaths, dialogs, panic screens and rankings all come by.
function randomScript(random) {
  const lines = ['0 type \\s'];
  const held = new Set();
  for (let ms = 100; ms < 120_000; ms += 20 + random(600)) {
    const roll = random(40);
    if (roll === 0) {
      lines.push(`${ms} type ${TYPED[random(TYPED.length)]}`);
    } else if (roll === 1 && !held.has('ESC')) {
      const back = ms + 50 + random(300);
      lines.push(`${ms} down ESC`, `${back} up ESC`, `${back} type x`);
      ms = back;
    } else {
      // the moving keys often, the others now and then
      const key = roll < 32 ? KEYS[random(4)] : KEYS[random(KEYS.length)];
      lines.push(`${ms} ${held.has(key) ? 'up' : 'down'} ${key}`);
      if (held.has(key)) held.delete(key);
      else held.add(key);
    }
  }
  return lines.join('\n') + '\n';
}

const GAME_ARGUMENTS = [['TARO'], ['ANN', '/L3'], ['BOB', '/M', '/S5'], ['KEN', '/Q'], ['SUE', '/L5', '/S-44']];

describe('long random games under node', () => {
  for (let game = 0; game < 12; ++game) {
    test(`game ${game + 1}`, () => {
      const random = generator(game * 7919 + 17);
      const script = randomScript(random);
      const snaps = [];
      for (let ms = 10_000; ms < 120_000; ms += 10_000) snaps.push('--snap', `${ms}:at${ms}`);
      const args = [
        '--script', 'script.txt', '--clock', String(1_000_000 + game * 3_600), '--date', '2026-12-20',
        '--until', '120000', ...snaps, '--end', 'end', '--tones', 'tones.txt', '--state', 'state.json',
        '--', ...GAME_ARGUMENTS[game % GAME_ARGUMENTS.length],
      ];
      compareRuns(`random${game + 1}`, (dir) => {
        writeFileSync(join(dir, 'script.txt'), script);
        // every second game starts with a ranking and a suspended game in place
        if (game % 2 === 1) {
          writeFileSync(join(dir, 'KADRIX.SCR'), 'AKI 120 2 2026/12/01\r\nMIO 40 1 2026/12/02\r\n');
          writeFileSync(join(dir, 'KADRIX.DAT'), 'AKI\r\n75\r\n3\r\n2\r\n');
        }
      }, args);
    });
  }
});
