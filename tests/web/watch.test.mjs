// Watching a recording on the page in Debian's chromium: through ?watch= its
// picture at a moment reached by playing, by a jump forward, by a jump back,
// by a frame step and by the scrub bar is the native runner's --snap of that
// moment, pixel for pixel; the scrub bar marks where each game begins; a
// recording chosen in the file picker is watched the same way; a damaged
// recording plays to its last good moment and says what the runner says;
// "watch the computer play" shows the runner's bot game of the same seed.
// The figures (a jump to the end of ten minutes of the bot's play, a sweep of
// 20 jumps, the frames a second at 16 times) are printed, not judged.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { PATIENCE, canvasRgb, differingPixels, useBrowser } from './browser.mjs';
import { NATIVE_RUNNER, PAGE, ROOT, decodePng, runRunner, scratch } from './support.mjs';

const REPLAYS = join(ROOT, 'tests/replays');

// The page served from the test's folder, with the recordings to watch
// beside it: two of tests/replays, the first half of one (cut off
// mid-game) and ten minutes of the native bot's play.
function layOut(dir) {
  const served = join(dir, 'page');
  const recordings = join(served, 'recordings');
  cpSync(PAGE, served, { recursive: true });
  cpSync(join(REPLAYS, 'desktop_three_rounds.rec'), join(recordings, 'three.rec'));
  cpSync(join(REPLAYS, 'two_games_and_a_save.rec'), join(recordings, 'two.rec'));
  const lines = readFileSync(join(REPLAYS, 'desktop_three_rounds.rec'), 'latin1').split('\n');
  writeFileSync(join(recordings, 'cut.rec'), lines.slice(0, lines.length >> 1).join('\n') + '\n');
  const bot = runRunner(NATIVE_RUNNER, recordings, ['--bot', '1', '--until', '600000', '--record', 'ten.rec']);
  assert.equal(bot.status, 4, `the bot's ten minutes: ${bot.stderr}`);
  return served;
}

const web = useBrowser('watch', { prepare: layOut });
const recordings = join(web.dir, 'page', 'recordings');

// The native runner's picture of the recording at `ms`.
function snapshot(name, ms) {
  const run = scratch('snap');
  try {
    const result = runRunner(NATIVE_RUNNER, run.dir, [
      '--replay', join(recordings, name), '--snap', `${ms}:shot`,
    ]);
    assert.ok(result.status !== 2, `the native runner: ${result.stderr}`);
    return decodePng(readFileSync(join(run.dir, 'shot.png'))).rgb;
  } finally {
    run.remove();
  }
}

// What the native runner says of a recording it cannot play to its end.
function runnersWord(name) {
  const run = scratch('said');
  try {
    const result = runRunner(NATIVE_RUNNER, run.dir, ['--replay', join(recordings, name)]);
    return String(result.stderr).trim().replace(/^kadrix-headless: /, '');
  } finally {
    run.remove();
  }
}

async function watch(address) {
  const { page } = web;
  await page.goto(address);
  await page.waitForFunction(() => window.kadrixWatch && window.kadrixWatch.shown() >= 0);
}

const shown = () => web.page.evaluate(() => window.kadrixWatch.shown());

// Waits until the picture shown is of a moment that `test` accepts; that moment.
async function waitShown(accept, what) {
  const until = Date.now() + PATIENCE;
  for (;;) {
    const at = await shown();
    if (accept(at)) return at;
    assert.ok(Date.now() < until, `${what}: the page stands at ${at}`);
    await web.page.waitForTimeout(20);
  }
}

async function sameAsRunner(name, ms, what) {
  const differing = differingPixels(await canvasRgb(web.page), snapshot(name, ms));
  assert.equal(differing, 0, `${what}: the page at ${ms} differs from the runner's snapshot in ${differing} pixels`);
}

test('?watch= shows the runner\'s pictures played, jumped forward and back, a frame on and scrubbed', async () => {
  const { page } = web;
  await watch(`${web.browser.base}?watch=recordings/three.rec`);
  const playing = await waitShown((at) => at >= 1500, 'playing');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => / paused$/.test(document.getElementById('watch-time').textContent));
  const played = await shown();
  assert.ok(played >= playing, `paused at ${played}, after ${playing} was shown`);
  assert.ok(played >= 1500, `paused at ${played}`);
  // A while in which playing would have moved on.
  await page.waitForTimeout(300);
  assert.equal(await shown(), played, 'a pause holds the picture');
  await sameAsRunner('three.rec', played, 'played to');

  await page.keyboard.press('ArrowRight');
  await waitShown((at) => at === played + 10000, 'a jump forward');
  await page.keyboard.press('ArrowRight');
  const ahead = await waitShown((at) => at === played + 20000, 'two jumps forward');
  await sameAsRunner('three.rec', ahead, 'jumped forward to');
  await page.keyboard.press('ArrowLeft');
  const back = await waitShown((at) => at === played + 10000, 'a jump back');
  await sameAsRunner('three.rec', back, 'jumped back to');
  await page.keyboard.press('Period');
  const frame = await waitShown((at) => at > back, 'a frame forward');
  assert.ok(frame <= back + 5000, `a frame forward from ${back} went to ${frame}`);
  await sameAsRunner('three.rec', frame, 'a frame forward to');
  assert.match(await page.title(), /^KADRIX - watching Bob 3 - \d+:\d\d \/ 0:49 x1$/);

  // The scrub bar, dragged to a moment.
  await page.evaluate(() => {
    const bar = document.getElementById('watch-position');
    bar.value = '33333';
    bar.dispatchEvent(new Event('input'));
  });
  const scrubbed = await waitShown((at) => at === 33333, 'the scrub bar');
  await sameAsRunner('three.rec', scrubbed, 'scrubbed to');
  // Faster, as the title says.
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction(() => / x4$/.test(document.title));
  assert.deepEqual(web.errors, []);
});

test('the scrub bar marks where each game of a recording begins', async () => {
  await watch(`${web.browser.base}?watch=recordings/two.rec`);
  const marks = await web.page.evaluate(() => window.kadrixWatch.games());
  assert.equal(marks.length, 2, `marks: ${marks}`);
  assert.equal(marks[0], '0%');
  assert.ok(parseFloat(marks[1]) > 0 && parseFloat(marks[1]) < 100, `the second game at ${marks[1]}`);
});

test('a recording chosen in the file picker is watched', async () => {
  const { page } = web;
  await page.goto(web.browser.base);
  await page.setInputFiles('#watch-file', join(recordings, 'three.rec'));
  await page.waitForFunction(() => window.kadrixWatch && window.kadrixWatch.shown() >= 0);
  await page.keyboard.press('Space');
  await page.evaluate(() => window.kadrixWatch.jumpTo(20000));
  const at = await waitShown((ms) => ms === 20000, 'a jump in the picked recording');
  await sameAsRunner('three.rec', at, 'the picked recording at');
});

test('a damaged recording plays to its last good moment and says what the runner says', async () => {
  const said = runnersWord('cut.rec');
  assert.match(said, /ends mid-game/);
  const { page } = web;
  await watch(`${web.browser.base}?watch=recordings/cut.rec`);
  await page.keyboard.press('End');
  await page.waitForFunction(() => window.kadrixWatch.ended());
  assert.equal(await page.evaluate(() => window.kadrixWatch.message()), said);
  assert.ok((await page.title()).endsWith(' - ' + said), await page.title());
  assert.ok((await page.textContent('#status')).includes(said));
  await page.keyboard.press('ArrowLeft');
  await page.waitForFunction(() => !window.kadrixWatch.ended());
  assert.deepEqual(web.errors, []);
});

test('watch the computer play: ten minutes of the bot, its pictures the runner\'s --bot', async () => {
  const { page } = web;
  await page.goto(web.browser.base);
  await page.click('#watch-computer');
  await page.waitForFunction(() => window.kadrixWatch && window.kadrixWatch.shown() >= 0);
  const seed = new URL(page.url()).searchParams.get('watch-bot');
  assert.match(seed, /^\d+$/);
  assert.match(await page.title(), new RegExp(`^KADRIX - watching the computer \\(bot ${seed}\\) - `));
  await page.keyboard.press('Space');
  await page.evaluate(() => window.kadrixWatch.jumpTo(123456));
  const at = await waitShown((ms) => ms === 123456, 'a jump in the computer\'s game');
  const run = scratch('bot');
  try {
    const result = runRunner(NATIVE_RUNNER, run.dir, [
      '--bot', seed, '--until', '600000', '--snap', `${at}:shot`,
    ]);
    assert.equal(result.status, 4, `the native bot: ${result.stderr}`);
    const differing = differingPixels(await canvasRgb(page), decodePng(readFileSync(join(run.dir, 'shot.png'))).rgb);
    assert.equal(differing, 0, `the computer's game at ${at} differs from the runner's bot in ${differing} pixels`);
  } finally {
    run.remove();
  }
  assert.deepEqual(web.errors, []);
});

test('the figures: a jump to the end of ten minutes, a sweep of 20 jumps, 16 times', async (t) => {
  const { page } = web;
  await watch(`${web.browser.base}?watch=recordings/ten.rec`);
  await page.keyboard.press('Space');
  const length = await page.evaluate(() => window.kadrixWatch.length());
  assert.ok(length >= 600000, `the bot's recording is ${length} ms long`);
  const jump = async (ms) => {
    const before = await page.evaluate(() => window.kadrixWatch.notes.jumps.length);
    await page.evaluate((to) => window.kadrixWatch.jumpTo(to), ms);
    await page.waitForFunction((n) => window.kadrixWatch.notes.jumps.length > n, before);
    return page.evaluate(() => window.kadrixWatch.notes.jumps.at(-1).took);
  };
  const toEnd = await jump(length);
  const sweep = [];
  for (let i = 1; i <= 20; ++i) sweep.push(await jump(((i % 2 === 0 ? 20 - i : i) * length) / 20));
  await jump(0);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('Space');
  await page.waitForTimeout(3000);
  const frames = await page.evaluate(() => window.kadrixWatch.notes.frames.slice(-120));
  const fps = (1000 * (frames.length - 1)) / (frames.at(-1) - frames[0]);
  await page.waitForFunction(() => / x16$/.test(document.title));
  const mean = sweep.reduce((a, b) => a + b, 0) / sweep.length;
  t.diagnostic(`jump to the end of 10 minutes: ${toEnd.toFixed(1)} ms on the canvas`);
  t.diagnostic(`sweep of 20 jumps: mean ${mean.toFixed(1)} ms, worst ${Math.max(...sweep).toFixed(1)} ms`);
  t.diagnostic(`16 times: ${fps.toFixed(1)} frames a second`);
  assert.deepEqual(web.errors, []);
});
