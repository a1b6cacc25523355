// Measures the page in Debian's chromium: its size gzipped and brotli (as
// the build compressed it for serving, service worker included, and the
// bot's watcher apart), the time from
// navigation to the title, and the frames per second and the browser's CPU
// at the title and in play at 50, 10 and 6 ms frames, and on a phone with a
// thumb on the SHIFT button.
//   node tools/web_measure.mjs        (after bash scripts/web.sh --build-only)
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { openBrowser, openPage, start } from '../tests/web/browser.mjs';
import { PAGE } from '../tests/web/support.mjs';

const TICKS = 100; // clock ticks a second (getconf CLK_TCK)

// This program's own processes: the browser it started and that browser's
// children, never another chromium on the machine.
function ownProcesses() {
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      parents.set(pid, readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ')[1]);
    } catch {
      // a process that ended meanwhile
    }
  }
  const own = new Set([String(process.pid)]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!own.has(pid) && own.has(parent)) {
        own.add(pid);
        grown = true;
      }
    }
  }
  own.delete(String(process.pid));
  return own;
}

// The CPU seconds the browser's processes have used so far, in all and by
// the page's renderer process.
function chromiumCpu() {
  let ticks = 0;
  let renderer = 0;
  for (const pid of ownProcesses()) {
    try {
      if (!readlinkSync(`/proc/${pid}/exe`).includes('chromium')) continue;
      const fields = readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1].split(' ');
      const used = Number(fields[11]) + Number(fields[12]);
      ticks += used;
      if (readFileSync(`/proc/${pid}/cmdline`, 'latin1').includes('--type=renderer')) renderer += used;
    } catch {
      // a process that ended meanwhile
    }
  }
  return { all: ticks / TICKS, renderer: renderer / TICKS };
}

// The CPU used since `before` over `seconds`, in % of a core.
function cpuSince(before, seconds) {
  const now = chromiumCpu();
  const share = (key) => (((now[key] - before[key]) / seconds) * 100).toFixed(0);
  return `${share('all')} % of a core (the page's renderer ${share('renderer')} %)`;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Run in the page: from now on every wait of the game is noted in
// window.kadrixWaits as [the real time it began, its deadline].
function noteWaits() {
  const host = window.kadrix.host;
  const sleep = host.sleepUntil;
  window.kadrixWaits = [];
  host.sleepUntil = (deadline, wakeUp) => {
    window.kadrixWaits.push([performance.now(), deadline]);
    sleep(deadline, wakeUp);
  };
}

// Every file the page's server sends, as it sends it: its compressed copy
// where the build made one.
function pageFiles(dir, prefix = '') {
  const names = [];
  for (const entry of readdirSync(join(dir, prefix), { withFileTypes: true })) {
    const name = prefix ? `${prefix}/${entry.name}` : entry.name;
    if (entry.isDirectory()) names.push(...pageFiles(dir, name));
    else if (!/\.(gz|br)$/.test(name)) names.push(name);
  }
  return names;
}
const sent = (name, suffix) => {
  try {
    return readFileSync(join(PAGE, name + suffix)).length;
  } catch {
    return readFileSync(join(PAGE, name)).length;
  }
};
// The page is what a visit loads and the service worker keeps; the bot's
// watcher (kadrix-watch.*) is fetched only when someone asks to watch the
// computer play, so it is counted on its own.
const totals = { page: { gzip: 0, brotli: 0 }, watcher: { gzip: 0, brotli: 0 } };
for (const file of pageFiles(PAGE).sort()) {
  const gzip = sent(file, '.gz');
  const brotli = sent(file, '.br');
  const part = file.startsWith('kadrix-watch.') ? totals.watcher : totals.page;
  part.gzip += gzip;
  part.brotli += brotli;
  console.log(`${file}: ${(gzip / 1024).toFixed(1)} KB gzipped, ${(brotli / 1024).toFixed(1)} KB brotli`);
}
for (const [what, part] of [
  ['the page', totals.page],
  ["the bot's watcher, loaded when asked", totals.watcher],
]) {
  console.log(
    `${what}: ${(part.gzip / 1024).toFixed(1)} KB gzipped (${part.gzip} bytes), ` +
      `${(part.brotli / 1024).toFixed(1)} KB brotli (${part.brotli} bytes)`
  );
}

const folder = mkdtempSync(join(tmpdir(), 'kadrix-measure-'));
const browser = await openBrowser(folder);
try {
  const { page } = await openPage(browser.context);
  const loads = [];
  for (let i = 0; i < 7; ++i) {
    await start(page, browser.base, 'TARO');
    loads.push(await page.evaluate(() => window.kadrix.host.firstPictureAt));
  }
  console.log(`time to the title: median ${median(loads).toFixed(0)} ms of ${loads.map((t) => t.toFixed(0)).join(', ')}`);

  let before = chromiumCpu();
  await page.waitForTimeout(10_000);
  console.log(`CPU at the title: ${cpuSince(before, 10)}`);

  for (const [frame, option] of [[50, ''], [10, '/S-40'], [6, '/S-44']]) {
    await start(page, browser.base, `TARO ${option}`.trim());
    await page.evaluate(noteWaits);
    await page.keyboard.press('Space');
    await page.waitForTimeout(1000);
    before = chromiumCpu();
    const from = await page.evaluate(() => window.kadrixWaits.length);
    await page.waitForTimeout(5000);
    const cpu = cpuSince(before, 5);
    const waits = await page.evaluate((n) => window.kadrixWaits.slice(n), from);
    // A frame is one wait of the frame's length; the game's other waits
    // (a spark's) stand between some of them. The game keeps pace when its
    // waits' deadlines move as fast as the real clock.
    const real = waits[waits.length - 1][0] - waits[0][0];
    const game = waits[waits.length - 1][1] - waits[0][1];
    const steps = waits.slice(1).map(([, deadline], i) => deadline - waits[i][1]);
    const frames = steps.filter((step) => Math.abs(step - frame) < 0.01).length;
    const gaps = waits.slice(1).map(([at], i) => at - waits[i][0]);
    const others = game - frames * frame;
    console.log(
      `${frame} ms frames: ${(frames / ((real - others) / 1000)).toFixed(1)} frames/s of ` +
        `${(1000 / frame).toFixed(1)} (beside the other waits), the game's time at ` +
        `${((game / real) * 100).toFixed(2)} % of the real clock, median wait ${median(gaps).toFixed(2)} ms, ` +
        `CPU ${cpu}`
    );
  }
} finally {
  await browser.close();
  rmSync(folder, { recursive: true, force: true });
}

// A phone (390 x 844, touch), its thumb on the SHIFT button: the game's
// 10 ms frames and the pictures drawn while a touch holds a key.
const phoneFolder = mkdtempSync(join(tmpdir(), 'kadrix-measure-phone-'));
const phone = await openBrowser(phoneFolder, {
  viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
});
try {
  const { page } = await openPage(phone.context);
  await start(page, phone.base, 'TARO');
  await page.getByRole('button', { name: 'Return', exact: true }).tap();
  await page.waitForFunction(() => window.kadrix.host.waitingFor === 'time');
  await page.evaluate(noteWaits);
  await page.evaluate(() => {
    window.kadrixPictures = 0;
    const shown = window.kadrix.onPicture;
    window.kadrix.onPicture = () => {
      window.kadrixPictures++;
      shown();
    };
  });
  const box = await page.getByRole('button', { name: 'Shift', exact: true }).boundingBox();
  const cdp = await phone.context.newCDPSession(page);
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2, id: 1 };
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
  await page.waitForTimeout(500);
  const before = chromiumCpu();
  const from = await page.evaluate(() => [window.kadrixWaits.length, window.kadrixPictures, performance.now()]);
  await page.waitForTimeout(5000);
  const to = await page.evaluate(() => [window.kadrixWaits.length, window.kadrixPictures, performance.now()]);
  const cpu = cpuSince(before, 5);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  const waits = await page.evaluate((n) => window.kadrixWaits.slice(n), from[0]);
  const frames = waits.slice(1).filter(([, deadline], i) => Math.abs(deadline - waits[i][1] - 10) < 0.01).length;
  const seconds = (to[2] - from[2]) / 1000;
  console.log(
    `a phone, a thumb holding SHIFT: ${(frames / seconds).toFixed(1)} frames/s of 100 ` +
      `(10 ms frames), ${((to[1] - from[1]) / seconds).toFixed(1)} pictures/s drawn, CPU ${cpu}`
  );
} finally {
  await phone.close();
  rmSync(phoneFolder, { recursive: true, force: true });
}
