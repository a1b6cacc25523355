// The page after one visit with the network gone: it loads from the
// service worker's kept copy and a round plays, its capture figure as the
// runner plays it. A new version of the page is kept whole in the place of
// the old one.
import assert from 'node:assert/strict';
import { cpSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';

import { PATIENCE, openBrowser, openPage, playCut, start, startRound, tones, useBrowser, waitForPicture } from './browser.mjs';
import { PAGE, cutTones, goldenRgb, scratch } from './support.mjs';

const web = useBrowser('offline', { page: false });

test('one visit, the network off, a reload: the title and a round with its capture figure', async () => {
  const { browser } = web;
  const { page, errors } = await openPage(browser.context);
  await start(page, browser.base, 'TARO');
  // The worker has kept the page once it controls it.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const kept = await page.evaluate(async () => {
    const names = (await caches.keys()).filter((name) => name.startsWith('kadrix-page-'));
    const cache = await caches.open(names[0]);
    return { names, files: (await cache.keys()).map((request) => new URL(request.url).pathname) };
  });
  assert.equal(kept.names.length, 1, 'one version kept');
  for (const file of ['/index.html', '/kadrix.js', '/kadrix.wasm', '/page.js', '/page.css']) {
    assert.ok(kept.files.includes(file), `${file} kept`);
  }

  await browser.context.setOffline(true);
  try {
    await start(page, browser.base, 'TARO');
    assert.equal(await waitForPicture(page, goldenRgb('title')), 0, 'the title with no network');
    await startRound(page);
    await playCut(page);
    const figure = cutTones(['0 type x'], ['TARO']);
    assert.equal(figure.filter((hz) => hz === 0).length, 3, 'the runner plays a three-note figure');
    assert.deepEqual((await tones(page)).slice(0, figure.length), figure);
  } finally {
    await browser.context.setOffline(false);
  }
  assert.deepEqual(errors, []);
});

test('a new version of the page replaces the kept one whole at the next load', async () => {
  const copy = scratch('version');
  const served = join(copy.dir, 'page');
  cpSync(PAGE, served, { recursive: true });
  const other = await openBrowser(join(copy.dir, 'browser'), {}, served);
  try {
    const { page, errors } = await openPage(other.context);
    const kept = () =>
      page.evaluate(async () => (await caches.keys()).filter((name) => name.startsWith('kadrix-page-')));
    await start(page, other.base, 'TARO');
    await page.evaluate(() => navigator.serviceWorker.ready);
    const [first] = await kept();
    assert.ok(first, 'the first version kept');

    // The next build: another stylesheet, and the worker with its version.
    const worker = readFileSync(join(served, 'sw.js'), 'utf8');
    const version = first.slice('kadrix-page-'.length);
    writeFileSync(join(served, 'sw.js'), worker.replace(version, `${version}-next`));
    writeFileSync(join(served, 'page.css'), `${readFileSync(join(served, 'page.css'), 'utf8')}\n/* the next version */\n`);
    for (const name of ['sw.js', 'page.css']) {
      for (const suffix of ['.gz', '.br']) rmSync(join(served, name + suffix), { force: true });
    }
    await start(page, other.base, 'TARO');
    // The load's update check finds the new worker, which keeps the new
    // version whole and then drops the old one.
    const until = Date.now() + PATIENCE;
    let names = await kept();
    while (!(names.length === 1 && names[0] === `${first}-next`) && Date.now() < until) {
      await page.waitForTimeout(100);
      names = await kept();
    }
    assert.deepEqual(names, [`${first}-next`], 'only the new version kept');
    await other.context.setOffline(true);
    try {
      await start(page, other.base, 'TARO');
      const css = await page.evaluate(async () => (await fetch('page.css')).text());
      assert.match(css, /the next version/, 'the new stylesheet with no network');
    } finally {
      await other.context.setOffline(false);
    }
    assert.deepEqual(errors, []);
  } finally {
    await other.close();
    copy.remove();
  }
});

test('the browser finds the page installable: its manifest, icons and worker', async () => {
  const { browser } = web;
  const { page, errors } = await openPage(browser.context);
  await start(page, browser.base, 'TARO');
  await page.evaluate(() => navigator.serviceWorker.ready);
  const cdp = await browser.context.newCDPSession(page);
  try {
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, [], 'the manifest reads cleanly');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
  } finally {
    await cdp.detach();
  }
  assert.deepEqual(errors, []);
});
