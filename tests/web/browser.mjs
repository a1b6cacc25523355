// The page in Debian's chromium for the browser tests: the server on
// 127.0.0.1, the browser with its config, cache and runtime folders in the
// test's own folder, what the tests read off the page, and the keys held as
// a player holds them.
//
// Every wait here waits for what it is about, bounded by PATIENCE: the
// machine that runs the tests may be small and busy, and chromium slow to
// start. No wait assumes that a stretch of time is enough.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';

import { chromium } from 'playwright-core';

import { serve } from '../../src/platform/hosts/web/serve.mjs';
import { CLOCK_SECONDS, PAGE, crop, haveBuilds, nativePicture, scratch } from './support.mjs';

export { CLOCK_SECONDS };

export const CHROMIUM = process.env.KADRIX_CHROMIUM || '/usr/bin/chromium';

// How long any wait of the browser tests may take before it fails: long
// enough for a slow machine, since a test waits for a state and never for
// a time; a wait that fails only fails later.
export const PATIENCE = 120_000;

// The frames of play a key of a cut is held (the runner's cut holds each
// 300 ms of 50 ms frames: support.mjs's cutTones).
export const CUT_FRAMES = 6;

// Starts the server and the browser; `close` ends both. `device` may give
// the browser's viewport, touch and mobile settings; `served` the folder
// served in the place of the build's page.
export async function openBrowser(folder, device = {}, served = PAGE) {
  const server = await serve(served, 0);
  const home = join(folder, 'home');
  for (const sub of ['config', 'cache', 'runtime']) mkdirSync(join(home, sub), { recursive: true });
  let context = null;
  try {
    context = await chromium.launchPersistentContext(join(folder, 'profile'), {
      executablePath: CHROMIUM,
      headless: true,
      timeout: PATIENCE,
      viewport: { width: 1400, height: 1000 },
      ...device,
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-dev-shm-usage'],
      env: {
        ...process.env,
        HOME: home,
        XDG_CONFIG_HOME: join(home, 'config'),
        XDG_CACHE_HOME: join(home, 'cache'),
        XDG_RUNTIME_DIR: join(home, 'runtime'),
      },
    });
  } catch (error) {
    server.close();
    throw error;
  }
  context.setDefaultTimeout(PATIENCE);
  const base = `http://127.0.0.1:${server.address().port}/index.html`;
  const close = async () => {
    try {
      await context.close();
    } finally {
      server.close();
    }
  };
  return { context, base, close };
}

// The browser of a test file (or of the describe it is called in): a folder
// of its own, the server and the browser opened before the tests and both
// ended after them, and the folder removed. `prepare(folder)` may lay out a
// folder to serve in the place of the build's page and return it; with
// `page` the browser's first page is opened too (openPage). The returned
// object fills in before the first test: `browser` (openBrowser's), `page`
// and `errors` (openPage's), and `dir`, the folder.
export function useBrowser(name, { device = {}, prepare = null, page = true } = {}) {
  const folder = scratch(name);
  const web = { dir: folder.dir, browser: null, page: null, errors: [] };
  before(async () => {
    assert.ok(haveBuilds(), 'needs the native and the browser build');
    const served = (prepare && (await prepare(folder.dir))) || PAGE;
    web.browser = await openBrowser(folder.dir, device, served);
    if (page) ({ page: web.page, errors: web.errors } = await openPage(web.browser.context));
  });
  after(async () => {
    try {
      if (web.browser) await web.browser.close();
    } finally {
      folder.remove();
    }
  });
  return web;
}

// A page whose clock starts at CLOCK_SECONDS at every load, that keeps every
// console error and warning and every tone call the game makes, and that
// looks at every wait of the game for holdUntil and for the count of the
// waits in which each key was held (window.kadrixWaitsHeld: in play, one
// wait is one frame).
// A new page of its own when `fresh`, else the context's first.
export async function openPage(context, fresh = false) {
  const page = (!fresh && context.pages()[0]) || (await context.newPage());
  const errors = [];
  page.on('console', (message) => {
    const kind = message.type();
    // The tests read the canvas back again and again, which the page never
    // does; the browser's hint about it is the tests' own.
    if (kind === 'warning' && /willReadFrequently/.test(message.text())) return;
    if (kind === 'error' || kind === 'warning') errors.push(`${kind}: ${message.text()}`);
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.addInitScript((seconds) => {
    const realNow = Date.now.bind(Date);
    const shift = seconds * 1000 - realNow();
    Date.now = () => realNow() + shift;
    window.kadrixTones = [];
    window.kadrixWaitsHeld = {};
    // The key holdUntil holds: { code, key, reacted, arg, released }.
    window.kadrixHold = null;
    // The page hands its module over as window.kadrix: it is taken here as
    // it arrives, before the test can look at it.
    let game;
    Object.defineProperty(window, 'kadrix', {
      configurable: true,
      get: () => game,
      set: (module) => {
        game = module;
        watch(module);
      },
    });
    function watch(module) {
      module.onTone = (hz) => window.kadrixTones.push(hz);
      const host = module.host;
      // At a wait the game has read the keys of its frame and steps after
      // the wait: a key let go now is first missed by the next frame. The
      // picture of this very moment is drawn first, so that what the
      // condition looks at is never a picture the browser skipped or has
      // not drawn yet.
      const look = () => {
        const hold = window.kadrixHold;
        if (!hold || hold.released || !host.down[hold.code]) return;
        host.present();
        if (!hold.reacted(hold.arg)) return;
        hold.released = true;
        window.dispatchEvent(new KeyboardEvent('keyup', { code: hold.code, key: hold.key }));
      };
      const sleepUntil = host.sleepUntil;
      host.sleepUntil = (deadline, wakeUp) => {
        for (const code of Object.keys(host.down)) {
          window.kadrixWaitsHeld[code] = (window.kadrixWaitsHeld[code] || 0) + 1;
        }
        look();
        sleepUntil(deadline, wakeUp);
      };
      const waitInput = host.waitInput;
      host.waitInput = (wakeUp) => {
        look();
        waitInput(wakeUp);
      };
    }
  }, CLOCK_SECONDS);
  return { page, errors };
}

// Opens the page with the game's arguments and waits for its first picture.
export async function start(page, base, args) {
  await page.goto(`${base}?args=${encodeURIComponent(args)}`);
  await page.waitForFunction(() => window.kadrix && window.kadrix.host.firstPictureAt > 0);
}

// The canvas's pixels (or a rectangle of them) as RGB bytes.
export async function canvasRgb(page, left = 0, top = 0, width = 640, height = 400) {
  const base64 = await page.evaluate(
    ([x, y, w, h]) => {
      const data = document.getElementById('screen').getContext('2d').getImageData(x, y, w, h).data;
      let binary = '';
      for (let i = 0; i < data.length; i += 4) {
        binary += String.fromCharCode(data[i], data[i + 1], data[i + 2]);
      }
      return btoa(binary);
    },
    [left, top, width, height]
  );
  return Buffer.from(base64, 'base64');
}

// Pixels that differ between two RGB pictures.
export function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; i += 3) {
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) ++count;
  }
  return count + Math.abs(a.length - b.length) / 3;
}

// Looks at a rectangle of the canvas until `done(differing pixels from
// `picture`)` or until `timeout`; the differing pixels at the end.
async function watchCanvas(page, picture, rect, timeout, done) {
  const until = Date.now() + timeout;
  let differing = -1;
  do {
    differing = differingPixels(await canvasRgb(page, ...rect), picture);
    if (done(differing)) return differing;
    await page.waitForTimeout(50);
  } while (Date.now() < until);
  return differing;
}

// Waits until a rectangle of the canvas shows `expected`; the differing
// pixels at the end when it never does.
export function waitForPicture(page, expected, rect = [0, 0, 640, 400], timeout = PATIENCE) {
  return watchCanvas(page, expected, rect, timeout, (differing) => differing === 0);
}

// Waits until a rectangle of the canvas no longer shows `picture`; the
// differing pixels then, 0 when it still showed it after `timeout`.
export function waitForPictureChange(page, picture, rect = [0, 0, 640, 400], timeout = PATIENCE) {
  return watchCanvas(page, picture, rect, timeout, (differing) => differing !== 0);
}

// The game's tone calls so far (Hz, 0 for silence, 'beep').
export function tones(page) {
  return page.evaluate(() => window.kadrixTones.slice());
}

// Holds a key until `reacted(arg)` (a function of the page) is true, then
// lets go. The page looks at every wait of the game while the key is held
// and lets go right there, so that the game never reads the key in a frame
// more than the condition asks for, however slow the browser is to answer.
export async function holdUntil(page, key, reacted, arg, timeout = PATIENCE) {
  const eventKey = key === 'Space' ? ' ' : key;
  await page.evaluate(
    `window.kadrixHold = { code: ${JSON.stringify(key)}, key: ${JSON.stringify(eventKey)}, ` +
      `reacted: (${reacted}), arg: ${JSON.stringify(arg)}, released: false };`
  );
  await page.keyboard.down(key);
  try {
    await page.waitForFunction(() => window.kadrixHold.released, undefined, { timeout });
  } finally {
    await page.keyboard.up(key);
    // (a page already gone has no hold left to forget)
    await page.evaluate(() => (window.kadrixHold = null)).catch(() => {});
  }
}

// The count of frames of play in which the game has read `code` held.
function framesHeld(page, code) {
  return page.evaluate((key) => window.kadrixWaitsHeld[key] || 0, code);
}

// Holds a key for `frames` frames of play: the game reads it held in that
// many frames and not in the next.
export async function holdFor(page, key, frames) {
  const until = (await framesHeld(page, key)) + frames;
  await holdUntil(page, key, ([code, n]) => window.kadrixWaitsHeld[code] >= n, [key, until]);
}

// Waits until the game has read `code` held in `frames` frames of play
// more (a key held by other means than the keyboard: the touch controls).
export async function waitForFramesHeld(page, code, frames) {
  const until = (await framesHeld(page, code)) + frames;
  await page.waitForFunction(([key, n]) => window.kadrixWaitsHeld[key] >= n, [code, until], { polling: 20 });
}

// SPACE held at the title until the round's HUD is drawn (SPACE that
// answered the title opens no panic screen in play).
export function startRound(page) {
  return holdUntil(page, 'Space', () => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 60).data;
    return data.some((value, i) => i % 4 !== 3 && value !== 0);
  });
}

// A cut from the start block, with the tones heard before it forgotten: UP
// into the field and RIGHT, each for several frames, then DOWN until the
// cut reaches the claimed ground again and the figure sounds (three notes,
// each ended by a silence): the keys of support.mjs's cutTones.
export async function playCut(page) {
  await page.evaluate(() => (window.kadrixTones.length = 0));
  await holdFor(page, 'ArrowUp', CUT_FRAMES);
  await holdFor(page, 'ArrowRight', CUT_FRAMES);
  await holdUntil(page, 'ArrowDown', () => window.kadrixTones.filter((hz) => hz === 0).length >= 3);
}

// The game of TARO played to its end from the start of a round: LEFT along
// the start block to its corner, where the player stands on a column of the
// tally's grid; then UP held through every round that is left: the cut's
// points score, "GAME OVER", and the ranking, until KADRIX.SCR holds TARO's
// entry. A frame reads the keys before its wait and steps after it, so LEFT
// is let go while the player is shown one step before the corner.
export async function playToTheRanking(page) {
  const corner = nativePicture({ args: ['TARO'], ms: 700, script: '0 type \\s\n100 down LEFT\n600 up LEFT\n' });
  await holdUntil(
    page,
    'ArrowLeft',
    (pixels) => {
      const data = document.getElementById('screen').getContext('2d').getImageData(290, 210, 2, 2).data;
      return [0, 1, 2, 3].every((i) => [0, 1, 2].every((c) => data[i * 4 + c] === pixels[i * 3 + c]));
    },
    Array.from(crop(corner, 286, 210, 2, 2))
  );
  assert.equal(
    await waitForPicture(page, crop(corner, 286, 210, 2, 2), [286, 210, 2, 2]), 0, 'the player at the corner'
  );
  await holdUntil(
    page,
    'ArrowUp',
    () => {
      const bytes = window.kadrix.host.readFile('KADRIX.SCR');
      return bytes && new TextDecoder('latin1').decode(bytes).startsWith('TARO');
    },
    undefined,
    2 * PATIENCE
  );
}
