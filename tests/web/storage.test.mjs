// The player's files when the browser's storage fails, and when it works:
// without IndexedDB, with one that throws, with one that never answers and
// with one whose writes fail, the page says so in one line and the game
// plays on with its files in memory. With working storage, a game started
// by an instant tap at the title and played to the ranking leaves a
// recording that the runner's --verify accepts, and a game in progress is
// offered as its own download.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import { openPage, playToTheRanking, start, startRound, useBrowser, waitForPicture } from './browser.mjs';
import { NATIVE_RUNNER, goldenRgb, runRunner, scratch } from './support.mjs';

const web = useBrowser('storage', { page: false });
const title = goldenRgb('title');

// Each fault, set up in the page before its scripts run.
const FAULTS = [
  ['no IndexedDB', () => Object.defineProperty(window, 'indexedDB', { value: undefined }), /no storage/],
  [
    'IndexedDB that throws when looked at',
    () =>
      Object.defineProperty(window, 'indexedDB', {
        get() {
          throw new DOMException('The operation is insecure.', 'SecurityError');
        },
      }),
    /insecure/,
  ],
  [
    'IndexedDB whose open throws',
    () => {
      IDBFactory.prototype.open = () => {
        throw new DOMException('A mutation operation was attempted on a database that did not allow mutations.', 'InvalidStateError');
      };
    },
    /did not allow mutations/,
  ],
  [
    'IndexedDB that never answers',
    () => {
      IDBFactory.prototype.open = () => {
        window.storageAskedAt = performance.now();
        return {};
      };
    },
    /did not answer within 2 s/,
  ],
];

describe('the browser storage fails', () => {
  for (const [name, fault, said] of FAULTS) {
    test(`${name}: one line says so, the title shows and a game starts`, async () => {
      const { page, errors } = await openPage(web.browser.context, true);
      try {
        await page.addInitScript(fault);
        await start(page, web.browser.base, 'TARO');
        const line = await page.textContent('#storage');
        assert.match(line, /cannot be kept in this browser/);
        assert.match(line, said);
        assert.equal(line.split('\n').length, 1, 'one line');
        assert.equal(await page.isVisible('#storage'), true);
        assert.equal(await waitForPicture(page, title), 0, 'the title all the same');
        if (/never answers/.test(name)) {
          // From the storage's question to the game's first picture, in the
          // page's own time: the load and the compile of the program before
          // it are the machine's speed, not the page's wait.
          const waited = await page.evaluate(() => window.kadrix.host.firstPictureAt - window.storageAskedAt);
          assert.ok(waited >= 2000 && waited < 8000, `started ${waited} ms after the storage was asked`);
        }
        // A game starts, and the file the game writes stays in memory.
        await page.keyboard.press('Space');
        await page.waitForFunction(() => window.kadrix.host.recordings().length === 1);
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('a write that fails is said, and the game goes on', async () => {
    const { page, errors } = await openPage(web.browser.context, true);
    try {
      await page.addInitScript(() => {
        IDBObjectStore.prototype.put = () => {
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        };
      });
      await start(page, web.browser.base, 'TARO');
      assert.equal(await page.isVisible('#storage'), false, 'nothing to say before a write');
      // The game's first file: its recording, made when the title is answered.
      await startRound(page);
      await page.waitForFunction(() => !document.getElementById('storage').hidden);
      assert.match(await page.textContent('#storage'), /could not be written.*quota has been exceeded/);
      assert.equal(await page.evaluate(() => window.kadrix.host.recordings().length), 1, 'kept in memory');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });
});

describe('with working storage', () => {
  test('an instant tap at the title, a game to the ranking: its recording verifies', async () => {
    const { page, errors } = await openPage(web.browser.context);
    await start(page, web.browser.base, 'TARO');
    assert.equal(await waitForPicture(page, title), 0, 'the title');
    const none = await page.evaluate(() => {
      document.querySelector('button[data-recording]').click();
      return document.getElementById('status').textContent;
    });
    assert.match(none, /no recording of an ended game yet/);
    // Down and up in one go, while the browser's storage takes the files.
    await page.evaluate(() => {
      for (const type of ['keydown', 'keyup']) {
        window.dispatchEvent(new KeyboardEvent(type, { code: 'Space', key: ' ' }));
      }
    });
    // The game in progress, as a download of its own.
    await page.waitForFunction(() => window.kadrix.host.recordings().length > 0);
    const [progress] = await Promise.all([page.waitForEvent('download'), page.click('button[data-recording-now]')]);
    assert.match(progress.suggestedFilename(), /-in-progress\.rec$/);
    const soFar = readFileSync(await progress.path(), 'latin1');
    assert.ok(soFar.startsWith('# kadrix-recording 1\n'));
    assert.match(soFar, /end F9\n$/);
    assert.equal(await page.isVisible('#terminal'), false, 'nothing said on the terminal');

    // Left to the corner of the start block, on a column of the tally's
    // grid, then UP through every round that is left: the ranking.
    await playToTheRanking(page);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => /has ended/.test(document.getElementById('status').textContent));
    await page.waitForFunction(() => !window.kadrix.host.syncing);
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('button[data-recording]')]);
    assert.match(download.suggestedFilename(), /-TARO\.rec$/);
    const run = scratch('verify');
    try {
      writeFileSync(join(run.dir, 'game.rec'), readFileSync(await download.path()));
      const verified = runRunner(NATIVE_RUNNER, run.dir, ['--verify', 'game.rec']);
      assert.equal(verified.status, 0, `--verify: ${verified.stdout}${verified.stderr}`);
      assert.match(verified.stdout.toString(), /^verified: TARO/);
    } finally {
      run.remove();
    }

    // The files are in the browser's storage: a reload finds them.
    await start(page, web.browser.base, '/R');
    const ranking = await page.evaluate(() => new TextDecoder('latin1').decode(window.kadrix.host.readFile('KADRIX.SCR')));
    assert.ok(ranking.startsWith('TARO'), 'the ranking after a reload');
    const names = await page.evaluate(() => window.kadrix.host.recordings());
    assert.ok(names.some((name) => /-TARO\.rec$/.test(name)), 'the recording after a reload');
    assert.ok(!names.some((name) => name === download.suggestedFilename().replace(/-\d+-TARO\.rec$/, '.rec')),
      'the recording under its first name is gone');
    assert.deepEqual(errors, []);
  });
});

test('in a sandboxed frame that may not fetch the game, the page says why it cannot start', async () => {
  const { page, errors } = await openPage(web.browser.context, true);
  try {
    await page.goto(`${web.browser.base}?args=TARO`);
    await page.evaluate((address) => {
      document.body.innerHTML = '';
      const frame = document.createElement('iframe');
      frame.sandbox = 'allow-scripts';
      frame.src = address;
      document.body.append(frame);
    }, `${web.browser.base}?args=TARO`);
    const frame = await (await page.waitForSelector('iframe')).contentFrame();
    await frame.waitForFunction(() => /cannot start here/.test(document.getElementById('status').textContent));
    assert.match(await frame.textContent('#status'), /sandboxed frame.*kadrix\.wasm/);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
