// The page and the world ranking, in Debian's chromium against a real
// kadrix-server (build/kadrix-server, serving build-web/page/ on 127.0.0.1):
// a game played to the ranking is offered to the world ranking, sent at the
// player's click, its place shown with a link to the board, the board page
// lists it with its watch link, and "Today's game" starts the day's game
// with the server's clock.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { PATIENCE, start, startRound, useBrowser } from './browser.mjs';
import { PAGE, ROOT, scratch } from './support.mjs';

// The server's folder, and the server: started before the browser and
// ended before its folder goes.
const serverFolder = scratch('ranking-server');
let server = null;
let base = null;

// kadrix-server on a free port, as an unprivileged user when we are root.
function startServer() {
  chmodSync(serverFolder.dir, 0o755);
  const args = ['--port', '0', '--data', join(serverFolder.dir, 'data'), '--web', PAGE];
  if (process.getuid() === 0) args.push('--user', 'nobody');
  const child = spawn(join(ROOT, 'build/kadrix-server'), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  return new Promise((resolve, reject) => {
    let out = '';
    const fail = (error) => {
      child.kill();
      reject(error);
    };
    const timer = setTimeout(() => fail(new Error('kadrix-server did not start: ' + out)), PATIENCE);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (found) {
        clearTimeout(timer);
        resolve({ child, exited, url: `http://127.0.0.1:${found[1]}` });
      }
    });
    child.stderr.on('data', (chunk) => { out += chunk; });
    child.on('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`kadrix-server ended with ${code}: ${out}`));
    });
  });
}

// Ends the server by its pid and waits for it to go: SIGTERM, then SIGKILL
// when it has not gone in a while.
async function stopServer({ child, exited }) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  child.kill('SIGTERM');
  let timer = null;
  const late = new Promise((resolve) => (timer = setTimeout(resolve, 20_000, false)));
  const gone = await Promise.race([exited.then(() => true), late]);
  clearTimeout(timer);
  if (!gone) {
    child.kill('SIGKILL');
    await exited;
  }
}

before(async () => {
  server = await startServer();
  base = server.url;
});

after(async () => {
  try {
    if (server) await stopServer(server);
  } finally {
    serverFolder.remove();
  }
});

const web = useBrowser('ranking');

test('a game played to the ranking is sent at the player\'s click and its place shown', async () => {
  const { page } = web;
  // At level 9 the sparks fly often: the cut held up to the frame is soon hit.
  await start(page, `${base}/index.html`, 'TARO /L9');
  await page.locator('#world').waitFor({ state: 'visible' });
  await startRound(page);
  // UP held: every round the player runs into the frame, to GAME OVER and the ranking.
  await page.keyboard.down('ArrowUp');
  try {
    // The ranking screen: the game's recording so far claims its ranking.
    await page.waitForFunction(() => {
      const host = window.kadrix.host;
      const names = host.recordings();
      host.saveRecordingNow();
      const bytes = host.readFile('KADRIX.REC/' + names[names.length - 1]);
      return bytes && /^# ranking TARO /m.test(new TextDecoder('latin1').decode(bytes.subarray(0, 400)));
    }, undefined, { timeout: 2 * PATIENCE, polling: 1000 });
  } finally {
    await page.keyboard.up('ArrowUp');
  }
  // Nothing is sent until the player asks.
  let total = (await (await fetch(`${base}/api/boards/all`)).json()).total;
  assert.equal(total, 0);
  await page.keyboard.press('Escape');
  const send = page.getByRole('button', { name: 'Send this game to the world ranking' });
  await send.waitFor();
  await send.click();
  const placed = page.locator('#world p', { hasText: 'In the world ranking: place 1 of all time' });
  await placed.waitFor();
  assert.equal(await placed.locator('a').getAttribute('href'), `${base}/ranking`);

  const board = await (await fetch(`${base}/api/boards/all`)).json();
  assert.equal(board.total, 1);
  const [entry] = board.entries;
  assert.equal(entry.name, 'TARO');
  // The recording the server keeps is the page's own, byte for byte.
  const name = await page.evaluate(() => window.kadrix.host.recordings().pop());
  const mine = await page.evaluate((n) => Array.from(window.kadrix.host.readFile('KADRIX.REC/' + n)), name);
  const kept = Buffer.from(await (await fetch(base + entry.recording)).arrayBuffer());
  assert.deepEqual(kept, Buffer.from(mine));

  // The board's page, without script, links the entry to watching it.
  await page.goto(`${base}/ranking`);
  const row = page.locator('tr', { hasText: 'TARO' });
  assert.match(await row.innerText(), new RegExp(`^1\\s+TARO\\s+${entry.score}\\s`));
  const watch = await row.locator('a', { hasText: 'watch' }).getAttribute('href');
  assert.equal(watch, entry.watch);
  // The link plays the kept recording on the page (watch.js).
  await page.goto(base + watch);
  await page.waitForFunction(() => window.kadrixWatch && window.kadrixWatch.shown() >= 0);
  await page.waitForFunction(
    (score) => document.title.startsWith(`KADRIX - watching TARO ${score} - `), entry.score);
  total = (await (await fetch(`${base}/api/boards/all`)).json()).total;
  assert.equal(total, 1);
});

test('"Today\'s game" starts the game with the day\'s clock and date', async () => {
  const { page } = web;
  const today = await (await fetch(`${base}/api/day`)).json();
  await start(page, `${base}/index.html`, 'HANA');
  const before = await page.evaluate(() => window.kadrix.host.recordings());
  // The link loads the page afresh: the first picture looked for is the
  // new page's.
  await Promise.all([
    page.waitForURL((url) => url.searchParams.has('day')),
    page.getByRole('link', { name: "Today's game" }).click(),
  ]);
  await page.waitForFunction(() => window.kadrix && window.kadrix.host.firstPictureAt > 0);
  assert.match(page.url(), new RegExp(`day=${today.date}&clock=${today.clock}`));
  await startRound(page);
  const header = await page.evaluate((old) => {
    const names = window.kadrix.host.recordings().filter((name) => !old.includes(name));
    window.kadrix.host.saveRecordingNow();
    const bytes = window.kadrix.host.readFile('KADRIX.REC/' + names[names.length - 1]);
    return names.join(' ') + '\n' + new TextDecoder('latin1').decode(bytes.subarray(0, 300));
  }, before);
  assert.match(header, new RegExp(`^# clock ${today.clock}$`, 'm'));
  assert.match(header, new RegExp(`^# date ${today.date}$`, 'm'));
});
