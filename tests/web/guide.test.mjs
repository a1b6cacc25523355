// The line above the picture follows the game's screen, in English or, for
// a browser whose language is Japanese, in Japanese: the name prompt, the
// title, play, the suspend dialog, play again, the panic screen. A gamepad
// plays as the desktop maps it and hides the touch controls.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { openBrowser, openPage, start, useBrowser } from './browser.mjs';
import { scratch } from './support.mjs';

// What the player does, and what the line then says in each language.
const STEPS = [
  ['the page opens', null, /Type your name and press Return \(or just Return\)/, /名前を入力して Return/],
  ['the name typed', ['type', 'TARO'], /Press Space to start/, /Space でスタート/],
  ['Space', ['press', 'Space'], /Cursor keys move/, /カーソルキーで移動/],
  ['Esc', ['press', 'Escape'], /Return saves the game and ends/, /Return で保存して終了/],
  ['another key', ['press', 'KeyX'], /Cursor keys move/, /カーソルキーで移動/],
  ['Space in play', ['press', 'Space'], /Any key brings the game back/, /どれかのキーでゲームに戻ります/],
  ['a key again', ['press', 'KeyX'], /Cursor keys move/, /カーソルキーで移動/],
];

for (const [language, locale, column] of [['English', 'en-GB', 2], ['Japanese', 'ja-JP', 3]]) {
  describe(`the line in ${language}`, () => {
    const web = useBrowser('guide', { device: { locale } });

    test('follows the game from the name prompt through play, the dialog and the panic screen', async () => {
      const { page } = web;
      await start(page, web.browser.base, '');
      for (const step of STEPS) {
        const [what, action] = step;
        if (action && action[0] === 'type') {
          await page.keyboard.type(action[1]);
          await page.keyboard.press('Enter');
        } else if (action) {
          await page.keyboard.press(action[1]);
        }
        await page
          .waitForFunction((pattern) => new RegExp(pattern).test(document.getElementById('guide').textContent),
            step[column].source)
          .catch(async () => {
            assert.fail(`after ${what}: "${await page.textContent('#guide')}"`);
          });
      }
      assert.deepEqual(web.errors, []);
    });
  });
}

test('a gamepad: A starts the game, the stick is a cursor key, and the touch controls hide', async () => {
  const folder = scratch('gamepad');
  const browser = await openBrowser(folder.dir, { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });
  try {
    const { page, errors } = await openPage(browser.context);
    await page.addInitScript(() => {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      window.fakePad = { id: 'pad', index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0] };
      navigator.getGamepads = () => [window.fakePad];
    });
    await start(page, browser.base, 'TARO');
    assert.equal(await page.isVisible('#pad'), true, 'the touch controls show on a touch screen');
    await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
    const hold = (index, on) =>
      page.evaluate(([i, down]) => Object.assign(window.fakePad.buttons[i], { pressed: down, value: down ? 1 : 0 }), [index, on]);
    await hold(0, true);
    await page.waitForFunction(() => window.kadrix.host.down.Enter === true);
    await hold(0, false);
    await page.waitForFunction(() => /Cursor keys move/.test(document.getElementById('guide').textContent));
    assert.equal(await page.isVisible('#pad'), false, 'a pad in use hides the touch controls');
    await page.evaluate(() => (window.fakePad.axes = [0, -0.9, 0, 0]));
    await page.waitForFunction(() => window.kadrix.host.down.ArrowUp === true);
    await page.evaluate(() => (window.fakePad.axes = [0, 0, 0, 0]));
    await page.waitForFunction(() => !window.kadrix.host.down.ArrowUp);
    assert.deepEqual(errors, []);
  } finally {
    try {
      await browser.close();
    } finally {
      folder.remove();
    }
  }
});
