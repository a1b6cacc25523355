// The page played in Debian's chromium as a player plays it: the title as
// its golden picture, a round whose keys follow the game, a cut with its
// three-note figure, the suspend dialog answered with RETURN and the game
// resumed by /C after a reload, a ranking entry that is still there after
// another, and a page without the browser's storage. Where the browser's screen depends on a file the game
// wrote, the native runner draws the same file for comparison.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import {
  CLOCK_SECONDS, canvasRgb, differingPixels, holdUntil, playCut, playToTheRanking, start, startRound, tones,
  useBrowser, waitForPicture,
} from './browser.mjs';
import { crop, cutTones, goldenRgb, nativePicture } from './support.mjs';

const web = useBrowser('page');

function readPlayerFile(name) {
  return web.page.evaluate((file) => {
    const bytes = window.kadrix.host.readFile(file);
    return bytes ? Array.from(bytes) : null;
  }, name);
}

// The browser's storage has taken every file the game wrote.
function filesSaved() {
  return web.page.waitForFunction(() => !window.kadrix.host.syncing);
}

test('the title on the canvas is the golden title, pixel for pixel', async () => {
  const { page } = web;
  await start(page, web.browser.base, 'TARO');
  assert.equal(await waitForPicture(page, goldenRgb('title')), 0, 'pixels differing from title.png');
  assert.match(await page.textContent('#status'), /press a key/i);
});

test('a round: SPACE starts it, a cut up, right and down captures with the three-note figure', async () => {
  const { page } = web;
  const title = await canvasRgb(page);
  // SPACE is held until the title has gone.
  await startRound(page);
  assert.notEqual(differingPixels(await canvasRgb(page), title), 0);
  assert.equal(await page.textContent('#status'), '', 'the sound has started');
  await playCut(page);
  const figure = cutTones(['0 type x'], ['TARO']);
  assert.deepEqual(figure, [261, 0, 329, 0, 392, 0], 'the native runner plays the figure');
  assert.deepEqual((await tones(page)).slice(0, figure.length), figure);
});

test('a death, then ESC opens the dialog and RETURN saves the game and ends it', async () => {
  const { page } = web;
  // UP held into the frame: the round is lost, and the next one starts
  // with one life less.
  const deathTones = (await tones(page)).length;
  await holdUntil(page, 'ArrowUp', (n) => window.kadrixTones.length > n + 20, deathTones);
  const dialog = goldenRgb('suspend');
  // The tally runs its course before ESC is sensed again in play.
  await page.keyboard.down('Escape');
  assert.equal(await waitForPicture(page, dialog), 0, 'the suspend dialog');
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
  const { page } = web;
  // Frames of 100 ms from here on, to see each step of the player in time.
  await start(page, web.browser.base, '/C /S50');
  await page.keyboard.press('Space');
  const saved = Buffer.from(await readPlayerFile('KADRIX.DAT'));
  const expected = crop(nativePicture({ files: { 'KADRIX.DAT': saved }, args: ['/C', '/S50'], ms: 200 }), 0, 0, 640, 40);
  assert.equal(await waitForPicture(page, expected, [0, 0, 640, 40]), 0, 'the HUD of the resumed game');
});

test('the game played to its end enters the ranking, which a reload keeps', async () => {
  const { page } = web;
  await playToTheRanking(page);
  await filesSaved();
  await start(page, web.browser.base, '/R');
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
  const other = await web.browser.context.newPage();
  const failures = [];
  other.on('pageerror', (error) => failures.push(String(error)));
  try {
    await other.addInitScript(() => Object.defineProperty(window, 'indexedDB', { value: undefined }));
    await start(other, web.browser.base, 'TARO');
    assert.match(await other.textContent('#storage'), /cannot be kept in this browser/);
    assert.equal(await other.isVisible('#storage'), true);
    assert.equal(await waitForPicture(other, goldenRgb('title')), 0, 'the title all the same');
    assert.deepEqual(failures, []);
  } finally {
    await other.close();
  }
});

test('no console error on the page', () => {
  assert.deepEqual(web.errors, []);
});
