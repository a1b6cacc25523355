// The page on a phone (390 x 844, touch, mobile), upright and on its side,
// played only with the page's own controls: the name typed into the page's
// field, the game started with the RETURN button, a round played with the
// direction pad (the thumb sliding from one direction to the next), its
// capture figure as the runner plays it for the same keys, the dialog
// opened with the ESC button and play going on with SPACE; the page never
// scrolls or zooms, and says at each step what to do.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { CUT_FRAMES, start, tones, useBrowser, waitForFramesHeld, waitForPicture } from './browser.mjs';
import { cutTones, goldenRgb } from './support.mjs';

const PHONE = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const ORIENTATIONS = [
  ['upright', { width: 390, height: 844 }],
  ['on its side', { width: 844, height: 390 }],
];

// The runner's capture figure for the cut the pad draws: up into the field,
// right, then down until it reaches the claimed ground again.
const FIGURE = cutTones(['0 type TARO\\r', '0 type \\r'], []);

for (const [orientation, viewport] of ORIENTATIONS) {
  describe(`a phone ${orientation}`, () => {
    const web = useBrowser('phone', { device: { ...PHONE, viewport } });
    let page = null;
    let cdp = null;

    before(async () => {
      ({ page } = web);
      cdp = await web.browser.context.newCDPSession(page);
    });

    const control = (name) => page.getByRole('button', { name, exact: true });
    const centre = async (name) => {
      const box = await control(name).boundingBox();
      assert.ok(box, `the ${name} control shows`);
      assert.ok(box.width >= 48 && box.height >= 48, `${name} is at least 48 x 48 (${box.width} x ${box.height})`);
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    };
    const touch = (type, points) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map((p, i) => ({ ...p, id: i + 1 })) });
    const guide = () => page.textContent('#guide');
    const unmoved = async (when) => {
      const view = await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]);
      assert.deepEqual(view, [0, 0, 1], `no scroll or zoom ${when}`);
    };
    // Touches a control and holds it until the page's `reacted` is true.
    const holdUntil = async (name, reacted, arg) => {
      await touch('touchStart', [await centre(name)]);
      try {
        await page.waitForFunction(reacted, arg, { polling: 20 });
      } finally {
        await touch('touchEnd', []);
      }
    };

    test('the name typed into the page field, RETURN at the title, a round on the pad', async () => {
      await start(page, web.browser.base, '');
      assert.match(await guide(), /Type your name in the field/);
      assert.match(await page.textContent('#status'), /Tap a button or the screen: the sound starts/);
      assert.equal(await page.isVisible('#name-form'), true, 'the name field');
      await unmoved('at the name prompt');
      // The whole picture is on the screen, sharp or whole, never cut.
      const shown = await page.evaluate(() => {
        const picture = [...document.querySelectorAll('#screen, #view')].find((c) => !c.hidden);
        const box = picture.getBoundingClientRect();
        return { ...box.toJSON(), innerWidth, innerHeight };
      });
      assert.ok(shown.left >= 0 && shown.right <= shown.innerWidth + 0.5, 'the picture fits across');
      assert.ok(shown.top >= 0 && shown.bottom <= shown.innerHeight + 0.5, 'the picture fits down');
      assert.ok(Math.abs(shown.width / shown.height - 1.6) < 0.01, 'at 640 x 400');
      const limit = viewport.width < viewport.height ? shown.width / viewport.width : shown.height / viewport.height;
      assert.ok(limit > 0.7, `the picture fills the screen's ${viewport.width < viewport.height ? 'width' : 'height'}`);

      await page.fill('#name-form input', 'TARO');
      await page.getByRole('button', { name: 'OK', exact: true }).tap();
      assert.equal(await waitForPicture(page, goldenRgb('title')), 0, 'the title after the name');
      assert.equal(await page.isVisible('#name-form'), false, 'the name field goes');
      await page.waitForFunction(() => /Tap Space to start/.test(document.getElementById('guide').textContent));

      await control('Return').tap();
      await page.waitForFunction(() => /The pad moves/.test(document.getElementById('guide').textContent));
      await page.evaluate(() => {
        window.kadrixTones.length = 0;
        window.kadrixPictures = 0;
        const shown = window.kadrix.onPicture;
        window.kadrix.onPicture = () => {
          window.kadrixPictures++;
          shown();
        };
      });
      // One thumb: Up, slid to Right, slid to Down without lifting, held
      // until the figure has sounded.
      const startedAt = Date.now();
      const up = await centre('Up');
      const right = await centre('Right');
      const down = await centre('Down');
      // Each of the first two for at least as many frames as the runner's
      // cut holds its key.
      await touch('touchStart', [up]);
      try {
        await waitForFramesHeld(page, 'ArrowUp', CUT_FRAMES);
        await touch('touchMove', [right]);
        await waitForFramesHeld(page, 'ArrowRight', CUT_FRAMES);
        await touch('touchMove', [down]);
        await page.waitForFunction(() => window.kadrixTones.filter((hz) => hz === 0).length >= 3, undefined, {
          polling: 20,
        });
      } finally {
        await touch('touchEnd', []);
      }
      const seconds = (Date.now() - startedAt) / 1000;
      const pictures = await page.evaluate(() => window.kadrixPictures);
      test.diagnostic?.(`frames shown under touch: ${(pictures / seconds).toFixed(1)} a second`);
      console.log(`# a phone ${orientation}: ${(pictures / seconds).toFixed(1)} pictures a second under touch`);
      assert.equal(FIGURE.filter((hz) => hz === 0).length, 3, 'the runner plays a three-note figure');
      assert.deepEqual((await tones(page)).slice(0, FIGURE.length), FIGURE);
      await unmoved('after the round on the pad');
    });

    test('ESC opens the dialog, SPACE plays on', async () => {
      await control('Esc').tap();
      assert.equal(await waitForPicture(page, goldenRgb('suspend')), 0, 'the suspend dialog');
      assert.match(await guide(), /Return saves the game and ends/);
      await control('Space').tap();
      await page.waitForFunction(() => /The pad moves/.test(document.getElementById('guide').textContent));
      // Play goes on: the player moves with the pad again.
      const before = await page.evaluate(() => window.kadrixTones.length);
      await holdUntil('Up', (n) => window.kadrixTones.length > n, before);
      await unmoved('after the dialog');
    });

    test('a long press opens no menu on the controls', async () => {
      const opened = await page.evaluate(() =>
        [...document.querySelectorAll('#pad button, #keys button')].map((control) =>
          control.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))
        )
      );
      assert.equal(opened.length, 8);
      assert.deepEqual(opened, Array(8).fill(false), 'every menu refused');
      const actions = await page.evaluate(() =>
        [...document.querySelectorAll('#pad, #keys')].map((control) => getComputedStyle(control).touchAction)
      );
      assert.deepEqual(actions, ['none', 'none']);
    });

    test('a key on a keyboard hides the controls, a touch brings them back', async () => {
      await page.keyboard.press('ShiftLeft');
      assert.equal(await page.isVisible('#pad'), false);
      await touch('touchStart', [{ x: 5, y: 5 }]);
      await touch('touchEnd', []);
      assert.equal(await page.isVisible('#pad'), true);
    });

    test('no console error or warning', () => {
      assert.deepEqual(web.errors, []);
    });
  });
}
