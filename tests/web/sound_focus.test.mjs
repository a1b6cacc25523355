// The page's sound controls and the window's focus: the volume slider and
// the mute button steer the game's sound and are remembered over a reload;
// the game's time stands still while the window has lost the focus and
// runs on when it comes back.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { canvasRgb, start, useBrowser, waitForPictureChange } from './browser.mjs';

const web = useBrowser('sound');

const setting = () =>
  web.page.evaluate(() => ({
    slider: document.getElementById('volume').value,
    pressed: document.getElementById('mute').getAttribute('aria-pressed'),
    tone: window.kadrix.host.loudness(1),
  }));

test('the volume and the mute steer the sound and are kept over a reload', async () => {
  const { page } = web;
  await start(page, web.browser.base, 'TARO');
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
  await start(page, web.browser.base, 'TARO');
  assert.deepEqual(await setting(), { slider: '3', pressed: 'true', tone: 0 }, 'after a reload');
  await page.click('#mute');
  const back = await setting();
  assert.equal(back.pressed, 'false');
  assert.ok(Math.abs(back.tone - 0.09) < 1e-9);
});

test("the game's time stands still while the window is away from the focus", async () => {
  const { page } = web;
  await start(page, web.browser.base, 'TARO');
  await page.keyboard.press('Space');
  // Play runs: the enemy moves every frame, and the picture changes within
  // `within` ms of now.
  const moving = async (within) => (await waitForPictureChange(page, await canvasRgb(page), undefined, within)) > 0;
  await page.waitForFunction(() => window.kadrix.host.waitingFor === 'time');
  assert.equal(await moving(), true, 'play runs');
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  // Away, the page asks for no picture more; the one it had asked for
  // before is drawn.
  await page.waitForFunction(() => window.kadrix.host.hidden && !window.kadrix.host.framePending);
  // Several frames' time: play would have moved the enemy again and again.
  assert.equal(await moving(400), false, 'still while away');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  assert.equal(await moving(), true, 'on again with the focus');
  assert.deepEqual(web.errors, []);
});
