// The page played in Debian's chromium as a player plays it: the title as
// its golden picture, a round whose keys follow the game, a cut with its
// three-note figure, the suspend dialog answered with RETURN and the game
// resumed by /C after a reload, a ranking entry that is still there after
// another, and a page without the browser's storage. Where the browser's screen depends on a file the game
// wrote, the native runner draws the same file for comparison.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  CLOCK_SECONDS, canvasRgb, differingPixels, holdUntil, openBrowser, openPage, start, tones,
  waitForPicture,
} from './browser.mjs';
import { GOLDEN, NATIVE_RUNNER, crop, decodePng, haveBuilds, runRunner, scratch } from './support.mjs';

const folder = scratch('page');
let browser = null;
let page = null;
let errors = [];

before(async () => {
  assert.ok(haveBuilds(), 'needs the native and the browser build');
  browser = await openBrowser(folder.dir);
  ({ page, errors } = await openPage(browser.context));
});

after(async () => {
  try {
    if (browser) await browser.close();
  } finally {
    folder.remove();
  }
});

// What the native runner shows with `files` in its folder at `ms` (or
// sooner, where the game waits for a key no more of `script` types), played
// by `script` (SPACE at the title unless told) on `date`.
function nativePicture({ files = {}, args, ms, script = '0 type \\s\n', date = '2000-01-01' }) {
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

// The tones the native runner logs for `script` until `until` ms.
function nativeTones(script, args, until) {
  const run = scratch('tones');
  try {
    writeFileSync(join(run.dir, 'script.txt'), script);
    runRunner(NATIVE_RUNNER, run.dir, [
      '--clock', String(CLOCK_SECONDS), '--script', 'script.txt', '--until', String(until), '--tones',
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

function readPlayerFile(name) {
  return page.evaluate((file) => {
    const bytes = window.kadrix.host.readFile(file);
    return bytes ? Array.from(bytes) : null;
  }, name);
}

// The browser's storage has taken every file the game wrote.
function filesSaved() {
  return page.waitForFunction(() => !window.kadrix.host.syncing);
}

test('the title on the canvas is the golden title, pixel for pixel', async () => {
  await start(page, browser.base, 'TARO');
  const golden = decodePng(readFileSync(join(GOLDEN, 'title.png')));
  assert.equal(await waitForPicture(page, golden.rgb), 0, 'pixels differing from title.png');
  assert.match(await page.textContent('#status'), /press a key/i);
});

test('a round: SPACE starts it, a cut up, right and down captures with the three-note figure', async () => {
  const title = await canvasRgb(page);
  // SPACE is held until the title has gone.
  await holdUntil(page, 'Space', () => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 60).data;
    return data.some((value, i) => i % 4 !== 3 && value !== 0);
  });
  assert.notEqual(differingPixels(await canvasRgb(page), title), 0);
  assert.equal(await page.textContent('#status'), '', 'the sound has started');
  await page.evaluate(() => (window.kadrixTones.length = 0));
  // Up into the field and right, each for several frames, then down until
  // the cut reaches the claimed ground again and the figure sounds.
  await page.keyboard.down('ArrowUp');
  await page.waitForTimeout(300);
  await page.keyboard.up('ArrowUp');
  await page.keyboard.down('ArrowRight');
  await page.waitForTimeout(300);
  await page.keyboard.up('ArrowRight');
  await holdUntil(page, 'ArrowDown', () => window.kadrixTones.filter((hz) => hz === 0).length >= 3);
  const figure = nativeTones(
    ['0 type x', '0 down UP', '300 up UP', '300 down RIGHT', '600 up RIGHT', '600 down DOWN'].join('\n') + '\n',
    ['TARO'],
    1200
  );
  assert.deepEqual(figure, [261, 0, 329, 0, 392, 0], 'the native runner plays the figure');
  assert.deepEqual((await tones(page)).slice(0, figure.length), figure);
});

test('a death, then ESC opens the dialog and RETURN saves the game and ends it', async () => {
  // UP held into the frame: the round is lost, and the next one starts
  // with one life less.
  const deathTones = (await tones(page)).length;
  await page.keyboard.down('ArrowUp');
  await page.waitForFunction((n) => window.kadrixTones.length > n + 20, deathTones, { timeout: 10_000 });
  await page.keyboard.up('ArrowUp');
  const dialog = decodePng(readFileSync(join(GOLDEN, 'suspend.png'))).rgb;
  // The tally runs its course before ESC is sensed again in play.
  await page.keyboard.down('Escape');
  assert.equal(await waitForPicture(page, dialog, undefined, 30_000), 0, 'the suspend dialog');
  await page.keyboard.up('Escape');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => /has ended/.test(document.getElementById('status').textContent));
  await filesSaved();
  const saved = await readPlayerFile('KADRIX.DAT');
  assert.ok(saved, 'KADRIX.DAT written');
  const lines = Buffer.from(saved).toString('latin1').split('\r\n');
  // name, score, lives + 1, level: two lives are left of three
  assert.equal(lines[0], 'TARO');
  assert.equal(lines[2], '2');
  assert.equal(lines[3], '1');
});

test('after a reload /C resumes the saved game: its score and lives as the runner shows them', async () => {
  // Frames of 100 ms from here on, to see each step of the player in time.
  await start(page, browser.base, '/C /S50');
  await page.keyboard.press('Space');
  const saved = Buffer.from(await readPlayerFile('KADRIX.DAT'));
  const expected = crop(nativePicture({ files: { 'KADRIX.DAT': saved }, args: ['/C', '/S50'], ms: 200 }), 0, 0, 640, 40);
  assert.equal(await waitForPicture(page, expected, [0, 0, 640, 40]), 0, 'the HUD of the resumed game');
});

test('the game played to its end enters the ranking, which a reload keeps', async () => {
  // Left along the start block to its corner, where the player stands on a
  // column of the tally's grid; then UP held through every round that is
  // left: the cut's points score, "GAME OVER", and the ranking. A frame
  // reads the keys before its wait and steps after it, so LEFT is let go
  // while the player is shown one step before the corner.
  const corner = nativePicture({ args: ['TARO'], ms: 700, script: '0 type \\s\n100 down LEFT\n600 up LEFT\n' });
  const player = crop(corner, 286, 210, 2, 2);
  await holdUntil(
    page,
    'ArrowLeft',
    (pixels) => {
      const data = document.getElementById('screen').getContext('2d').getImageData(290, 210, 2, 2).data;
      return [0, 1, 2, 3].every((i) => [0, 1, 2].every((c) => data[i * 4 + c] === pixels[i * 3 + c]));
    },
    Array.from(player)
  );
  await page.keyboard.down('ArrowUp');
  try {
    await page.waitForFunction(
      () => {
        const bytes = window.kadrix.host.readFile('KADRIX.SCR');
        return bytes && new TextDecoder('latin1').decode(bytes).startsWith('TARO');
      },
      undefined,
      { timeout: 90_000, polling: 200 }
    );
  } finally {
    await page.keyboard.up('ArrowUp');
  }
  await filesSaved();
  await start(page, browser.base, '/R');
  const ranking = Buffer.from(await readPlayerFile('KADRIX.SCR'));
  assert.ok(ranking.toString('latin1').startsWith('TARO'), 'the entry after the reload');
  // The runner's day is the page's: the day of the clock's start where the
  // browser is.
  const day = await page.evaluate((ms) => {
    const d = new Date(ms);
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
  }, CLOCK_SECONDS * 1000);
  const expected = nativePicture({
    files: { 'KADRIX.SCR': ranking }, args: ['/R'], ms: 500, script: '', date: day,
  });
  assert.equal(await waitForPicture(page, expected), 0, 'the ranking screen as the runner shows it');
  // Every game is recorded: the page hands the last one over as a file,
  // named with the score and the name it entered the ranking with.
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.click('button[data-recording]'),
  ]);
  assert.match(download.suggestedFilename(), /-TARO\.rec$/);
  const recording = readFileSync(await download.path(), 'latin1');
  assert.ok(recording.startsWith('# kadrix-recording 1\n'), 'a recording');
});

test('without the browser storage the page says so and the game goes on', async () => {
  const other = await browser.context.newPage();
  const failures = [];
  other.on('pageerror', (error) => failures.push(String(error)));
  try {
    await other.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
    await start(other, browser.base, 'TARO');
    assert.match(await other.textContent('#storage'), /cannot be kept in this browser/);
    assert.equal(await other.isVisible('#storage'), true);
    const golden = decodePng(readFileSync(join(GOLDEN, 'title.png')));
    assert.equal(await waitForPicture(other, golden.rgb), 0, 'the title all the same');
    assert.deepEqual(failures, []);
  } finally {
    await other.close();
  }
});

test('no console error on the page', () => {
  assert.deepEqual(errors, []);
});
