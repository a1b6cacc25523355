// The page in Debian's chromium for the browser tests: the server on
// 127.0.0.1, the browser with its config, cache and runtime folders in the
// test's own folder, and what the tests read off the page.
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

import { chromium } from 'playwright-core';

import { serve } from '../../src/platform/hosts/web/serve.mjs';
import { PAGE } from './support.mjs';

export const CHROMIUM = process.env.KADRIX_CHROMIUM || '/usr/bin/chromium';

// What the game's clock says when the page starts, in seconds, as the
// runner's --clock says it: the game seeds its chance from it, so the
// browser's games meet the same enemy as the runner's.
export const CLOCK_SECONDS = 1000;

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

// A page whose clock starts at CLOCK_SECONDS at every load, that keeps every
// console error and warning and every tone call the game makes.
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
    // The page's module reports its tones to `onTone` once it is there.
    const watch = setInterval(() => {
      if (!window.kadrix) return;
      window.kadrix.onTone = (hz) => window.kadrixTones.push(hz);
      clearInterval(watch);
    }, 1);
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

// Waits until a rectangle of the canvas shows `expected`; the differing
// pixels at the end when it never does.
export async function waitForPicture(page, expected, rect = [0, 0, 640, 400], timeout = 20_000) {
  const until = Date.now() + timeout;
  let differing = -1;
  do {
    differing = differingPixels(await canvasRgb(page, ...rect), expected);
    if (differing === 0) return 0;
    await page.waitForTimeout(50);
  } while (Date.now() < until);
  return differing;
}

// The game's tone calls so far (Hz, 0 for silence, 'beep').
export function tones(page) {
  return page.evaluate(() => window.kadrixTones.slice());
}

// Holds a key until `reacted` (a function of the page) is true, then lets go.
export async function holdUntil(page, key, reacted, arg, timeout = 20_000) {
  await page.keyboard.down(key);
  try {
    await page.waitForFunction(reacted, arg, { timeout, polling: 20 });
  } finally {
    await page.keyboard.up(key);
  }
}
