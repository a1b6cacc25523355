// The page's sound controls and the window's focus: the volume slider and
// the mute button steer the game's sound and are remembered over a reload;
// the game's time stands still while the window has lost the focus and
// runs on when it comes back.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { canvasRgb, differingPixels, openBrowser, openPage, start } from './browser.mjs';
import { haveBuilds, scratch } from './support.mjs';

const folder = scratch('sound');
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

const setting = () =>
  page.evaluate(() => ({
    slider: document.getElementById('volume').value,
    pressed: document.getElementById('mute').getAttribute('aria-pressed'),
    tone: window.kadrix.host.loudness(1),
  }));

test('the volume and the mute steer the sound and are kept over a reload', async () => {
  await start(page, browser.base, 'TARO');
  const first = await setting();
  assert.equal(first.slider, '7', "the desktop's default volume");
  assert.equal(first.pressed, 'false');
  assert.ok(Math.abs(first.tone - 0.49) < 1e-9, 'the loudness is the square of the volume');
  await page.evaluate(() => {
    const slider = document.getElementById('volume');
    slider.value = '3';
    slider.dispatchEvent(new Event('input'));
  });
  assert.ok(Math.abs((await setting()).tone - 0.09) < 1e-9);
  await page.click('#mute');
  assert.deepEqual(await setting(), { slider: '3', pressed: 'true', tone: 0 });
  await start(page, browser.base, 'TARO');
  assert.deepEqual(await setting(), { slider: '3', pressed: 'true', tone: 0 }, 'after a reload');
  await page.click('#mute');
  const back = await setting();
  assert.equal(back.pressed, 'false');
  assert.ok(Math.abs(back.tone - 0.09) < 1e-9);
});

test("the game's time stands still while the window is away from the focus", async () => {
  await start(page, browser.base, 'TARO');
  await page.keyboard.press('Space');
  // Play runs: the enemy moves every frame.
  const moving = async () => {
    const a = await canvasRgb(page);
    await page.waitForTimeout(400);
    return differingPixels(a, await canvasRgb(page)) > 0;
  };
  await page.waitForFunction(() => window.kadrix.host.waitingFor === 'time');
  assert.equal(await moving(), true, 'play runs');
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  await page.waitForTimeout(200);
  assert.equal(await moving(), false, 'still while away');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.equal(await moving(), true, 'on again with the focus');
  assert.deepEqual(errors, []);
});
