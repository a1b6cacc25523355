// The page's toggle 日本語 / English as a player uses it: the game's texts
// in English are the runner's --english golden pictures, pixel for pixel
// (the name prompt, the suspend dialog, a ranking file that cannot be
// opened), the choice stays over a reload, and 日本語 brings the game's own
// texts back.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  canvasRgb, differingPixels, start, startRound, useBrowser, waitForPicture, waitForPictureChange,
} from './browser.mjs';
import { crop, goldenRgb as golden } from './support.mjs';

const web = useBrowser('english');

function pressed() {
  return web.page.$$eval('button[data-language]', (buttons) =>
    Object.fromEntries(buttons.map((b) => [b.dataset.language, b.getAttribute('aria-pressed')]))
  );
}

// Clicks a language of the toggle and waits for the game to start again.
async function choose(language) {
  const { page } = web;
  await Promise.all([page.waitForEvent('load'), page.click(`button[data-language="${language}"]`)]);
  await page.waitForFunction(() => window.kadrix && window.kadrix.host.firstPictureAt > 0);
}

test('the first visit is in Japanese; English shows the English name prompt, and a reload keeps it', async () => {
  const { page } = web;
  await start(page, web.browser.base, '');
  assert.equal(await waitForPicture(page, golden('name_prompt')), 0, 'the Japanese prompt first');
  assert.deepEqual(await pressed(), { ja: 'true', en: 'false' });

  await choose('en');
  assert.equal(await waitForPicture(page, golden('name_prompt_en')), 0, 'name_prompt_en.png');
  assert.deepEqual(await pressed(), { ja: 'false', en: 'true' });

  await page.reload();
  await page.waitForFunction(() => window.kadrix && window.kadrix.host.firstPictureAt > 0);
  assert.equal(await waitForPicture(page, golden('name_prompt_en')), 0, 'English after the reload');
  assert.deepEqual(await pressed(), { ja: 'false', en: 'true' });
});

test('the suspend dialog in English is the runner\'s', async () => {
  const { page } = web;
  await page.keyboard.type('TARO');
  await page.keyboard.press('Enter');
  // SPACE is held until the title has gone and the round is drawn.
  await startRound(page);
  await page.keyboard.down('Escape');
  assert.equal(await waitForPicture(page, golden('suspend_en')), 0, 'suspend_en.png');
  await page.keyboard.up('Escape');
  // Any other key plays on: the dialog goes.
  await page.keyboard.press('KeyX');
  const dialog = golden('suspend_en');
  await waitForPictureChange(page, dialog);
  assert.notEqual(differingPixels(await canvasRgb(page), dialog), 0, 'the game plays on');
});

test('a ranking that cannot be written says so in English, as the runner does', async () => {
  const { page } = web;
  // The browser's storage holds a folder where the ranking belongs, and a
  // saved game of one life, which the next start resumes: entries of the
  // page's IndexedDB, as the page keeps the player's folder.
  await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const request = indexedDB.open('/kadrix', 21);
        request.onerror = () => reject(request.error);
        request.onsuccess = () => {
          const transaction = request.result.transaction(['FILE_DATA'], 'readwrite');
          const store = transaction.objectStore('FILE_DATA');
          const now = new Date();
          store.put({ timestamp: now, mode: 0o40777 }, '/kadrix/KADRIX.SCR');
          const saved = new TextEncoder().encode('TARO\r\n5\r\n1\r\n1\r\n');
          store.put({ timestamp: now, mode: 0o100666, contents: saved }, '/kadrix/KADRIX.DAT');
          transaction.oncomplete = () => {
            request.result.close();
            resolve();
          };
          transaction.onerror = () => reject(transaction.error);
        };
      })
  );
  await start(page, web.browser.base, '/C');
  // The round is lost in the frame; the game ends at the ranking, whose
  // first row says the file cannot be opened.
  const message = crop(golden('cannot_open_en'), 0, 0, 640, 16);
  await page.keyboard.press('Space');
  await page.keyboard.down('ArrowUp');
  try {
    assert.equal(await waitForPicture(page, message, [0, 0, 640, 16]), 0, 'the message row');
  } finally {
    await page.keyboard.up('ArrowUp');
  }
  assert.notEqual(differingPixels(message, crop(golden('cannot_open'), 0, 0, 640, 16)), 0);
});

test('日本語 brings the Japanese back, kept over a reload too', async () => {
  const { page } = web;
  await start(page, web.browser.base, '');
  await choose('ja');
  assert.equal(await waitForPicture(page, golden('name_prompt')), 0, 'name_prompt.png');
  await page.reload();
  await page.waitForFunction(() => window.kadrix && window.kadrix.host.firstPictureAt > 0);
  assert.equal(await waitForPicture(page, golden('name_prompt')), 0, 'Japanese after the reload');
  assert.deepEqual(await pressed(), { ja: 'true', en: 'false' });
  assert.equal(await page.evaluate(() => localStorage.getItem('kadrix.language')), 'ja');
});

test('no console error on the page', () => {
  assert.deepEqual(web.errors, []);
});
