// The browser build on a phone: loads build-web/ in headless Chromium with a
// 390 x 844 viewport at device pixel ratio 3 and touch, checks that the game
// draws, then taps and drags and reads back from the page what the game saw.
// Exits non-zero on the first failed check.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

const args = process.argv.slice(2);
const arg = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
};
const root = path.resolve(arg('--root', 'build-web'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const screenshotPath = arg('--screenshot', '');  // keeps the phone's first picture
const LOAD_TIMEOUT_MS = 120000;

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
  return ok;
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// A static server for build-web/ on a free loopback port.
function serve(dir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const name = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.join(dir, name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Content-Length': fs.statSync(file).size,
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Waits until the game has run `count` more frames than it had.
async function frames(page, count) {
  const start = await page.evaluate(() => Module.ringsmithFrames || 0);
  await page.waitForFunction((n) => (Module.ringsmithFrames || 0) >= n, start + count,
                             { timeout: 30000, polling: 'raf' });
}

// Colour statistics of a screenshot, decoded by the page itself.
async function pictureStats(page) {
  const png = await page.screenshot({ type: 'png' });
  if (screenshotPath) fs.writeFileSync(screenshotPath, png);
  return page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    const g = c.getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const counts = new Map();
    let dark = 0, n = 0;
    for (let i = 0; i < px.length; i += 4 * 7) {  // every 7th pixel is plenty
      const key = ((px[i] >> 4) << 8) | ((px[i + 1] >> 4) << 4) | (px[i + 2] >> 4);
      counts.set(key, (counts.get(key) || 0) + 1);
      if (px[i] + px[i + 1] + px[i + 2] < 24) ++dark;
      ++n;
    }
    const top = Math.max(...counts.values());
    return { width: c.width, height: c.height, colours: counts.size, topShare: top / n, darkShare: dark / n };
  }, png.toString('base64'));
}

async function touchLog(page) {
  return page.evaluate(() => Module.ringsmithTouchLog.slice());
}

function sameEvents(got, want) {
  if (got.length !== want.length) return false;
  return got.every((e, i) => e.type === want[i].type &&
                   Math.abs(e.x - want[i].x) < 0.01 && Math.abs(e.y - want[i].y) < 0.01);
}
const show = (events) => events.map((e) => `${e.type}(${e.x},${e.y})`).join(' ');

async function openGame(browser, url, contextOptions, errors) {
  const context = await browser.newContext(contextOptions);
  // Vibrations are recorded, not felt.
  await context.addInitScript(() => {
    window.ringsmithVibrations = [];
    Object.defineProperty(navigator, 'vibrate', {
      value: (pattern) => { window.ringsmithVibrations.push(pattern); return true; }, configurable: true,
    });
  });
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console error: ${m.text()}`); });
  await page.goto(url);
  await page.waitForFunction(() => (window.Module && Module.ringsmithFrames > 0) ||
                                   document.getElementById('message').style.display === 'block',
                             null, { timeout: LOAD_TIMEOUT_MS });
  const problem = await page.evaluate(() => document.getElementById('message').style.display === 'block'
    ? document.getElementById('message').textContent : '');
  return { context, page, problem };
}

async function phoneTest(browser, url) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, {
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  }, errors);
  if (!check(problem === '', `the page starts${problem ? ': ' + problem : ''}`)) return;
  await frames(page, 10);

  const screen = await page.evaluate(() => Module.ringsmithScreen);
  check(screen.width === 1170 && screen.height === 2532,
        `drawing size is CSS size x 3: ${screen.width} x ${screen.height}`);
  const loaderGone = await page.waitForFunction(
    () => getComputedStyle(document.getElementById('loader')).display === 'none', null, { timeout: 5000 })
    .then(() => true, () => false);
  check(loaderGone, 'the loading bar is gone once the game draws');
  const scroll = await page.evaluate(() => ({
    x: document.documentElement.scrollWidth, y: document.documentElement.scrollHeight,
    touchAction: getComputedStyle(document.getElementById('canvas')).touchAction,
  }));
  check(scroll.x <= 390 && scroll.y <= 844 && scroll.touchAction === 'none',
        `nothing to scroll, no touch gestures on the canvas (${scroll.x} x ${scroll.y}, ${scroll.touchAction})`);

  const pic = await pictureStats(page);
  check(pic.width === 1170 && pic.height === 2532, `screenshot at full density: ${pic.width} x ${pic.height}`);
  check(pic.colours >= 12 && pic.topShare < 0.9 && pic.darkShare < 0.9,
        `the game draws a picture, not a blank canvas (${pic.colours} colours, ` +
        `largest ${(pic.topShare * 100).toFixed(1)}%, dark ${(pic.darkShare * 100).toFixed(1)}%)`);

  // Touches through the DevTools protocol, one step per game frame, as a finger would.
  const cdp = await context.newCDPSession(page);
  const touch = async (type, points) => {
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y, id = 0]) => ({ x, y, id })) });
    await frames(page, 2);
  };
  const H = 2532;
  const at = (type, x, y) => ({ type, x: x * 3, y: H - y * 3 });

  await touch('touchStart', [[195, 600]]);
  await touch('touchEnd', []);
  await frames(page, 3);
  let log = await touchLog(page);
  const tap = [at('down', 195, 600), at('up', 195, 600)];
  check(sameEvents(log, tap), `a tap is seen once, scaled by 3 and y flipped: ${show(log)}`);

  await touch('touchStart', [[100, 400]]);
  await touch('touchMove', [[150, 450]]);
  await touch('touchMove', [[200, 500]]);
  // A second finger is not followed; lifting it does not end the drag.
  // (The protocol presses, moves and lifts the points that differ from the last event.)
  await touch('touchStart', [[200, 500], [300, 300, 1]]);
  await touch('touchMove', [[200, 500], [320, 320, 1]]);
  await touch('touchMove', [[200, 500]]);
  await touch('touchMove', [[250, 520]]);
  await touch('touchEnd', []);
  await frames(page, 3);
  log = (await touchLog(page)).slice(tap.length);
  const drag = [at('down', 100, 400), at('move', 150, 450), at('move', 200, 500),
                at('move', 250, 520), at('up', 250, 520)];
  check(sameEvents(log, drag), `a drag with a second finger is seen as one finger: ${show(log)}`);

  await touch('touchStart', [[60, 700]]);
  await touch('touchMove', [[80, 690]]);
  await touch('touchCancel', []);
  await frames(page, 3);
  log = (await touchLog(page)).slice(tap.length + drag.length);
  check(sameEvents(log, [at('down', 60, 700), at('move', 80, 690), at('up', 80, 690)]),
        `a cancelled touch lets go where the finger was: ${show(log)}`);

  // The swipes above were strikes of the hammer: each ends with a vibration.
  await frames(page, 90);
  const buzz = await page.evaluate(() => window.ringsmithVibrations.slice());
  check(buzz.length > 0 && buzz.every((ms) => [20, 40, 80, 400].includes(ms)),
        `strikes vibrate through navigator.vibrate: [${buzz.join(', ')}] ms`);

  // Hidden page: no frames run; shown again: they do.
  const before = await page.evaluate(() => {
    const setHidden = (h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: h ? 'hidden' : 'visible', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    };
    window.ringsmithSetHidden = setHidden;
    setHidden(true);
    return Module.ringsmithFrames;
  });
  await page.waitForTimeout(700);
  const whileHidden = await page.evaluate(() => Module.ringsmithFrames);
  check(whileHidden === before, `the game pauses while the page is hidden (${before} -> ${whileHidden})`);
  await page.evaluate(() => window.ringsmithSetHidden(false));
  const resumed = await frames(page, 3).then(() => true, () => false);
  check(resumed, 'the game runs again once the page is shown');

  const stored = await page.evaluate(() => localStorage.getItem('ringsmith.sv'));
  check(stored === '{"level":0}', `a first run stores its progress in local storage: ${stored}`);

  check(errors.length === 0, `no page or console errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// Progress stored by an earlier visit picks the round the game starts with.
async function storageTest(browser, url) {
  const errors = [];
  const contextOptions = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
  const context = await browser.newContext(contextOptions);
  await context.addInitScript(() => {
    if (!sessionStorage.getItem('seeded')) {
      localStorage.setItem('ringsmith.sv', '{"level":4}');
      sessionStorage.setItem('seeded', '1');
    }
  });
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.ringsmithFrames > 3, null, { timeout: LOAD_TIMEOUT_MS });
  const lines = await page.evaluate(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }));
  const round = lines.split('\n').filter(Boolean).map((l) => JSON.parse(l)).find((e) => e.event === 'round_started');
  check(round && round.round === 5, `a stored count of 4 starts round 5: ${JSON.stringify(round)}`);
  check(errors.length === 0, `no page errors with stored progress${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// A desktop browser: no touch, the mouse is the finger.
async function desktopTest(browser, url) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, {
    viewport: { width: 540, height: 960 }, deviceScaleFactor: 1,
  }, errors);
  if (!check(problem === '', `the page starts on a desktop${problem ? ': ' + problem : ''}`)) return;
  await frames(page, 5);
  await page.mouse.move(200, 300);
  await page.mouse.down();
  await frames(page, 2);
  await page.mouse.move(260, 340);
  await frames(page, 2);
  await page.mouse.up();
  await frames(page, 3);
  const log = await touchLog(page);
  const want = [{ type: 'down', x: 200, y: 660 }, { type: 'move', x: 260, y: 620 }, { type: 'up', x: 260, y: 620 }];
  check(sameEvents(log, want), `the mouse drags like a finger on a desktop: ${show(log)}`);
  check(errors.length === 0, `no page or console errors on a desktop${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// A browser without WebGL 2 gets a clear message instead of a black page.
async function noWebGlTest(url) {
  const browser = await chromium.launch({ executablePath, headless: true, args: [...sandboxArgs, '--disable-3d-apis'] });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    const text = await page.waitForFunction(() => {
      const m = document.getElementById('message');
      return m.style.display === 'block' && m.textContent;
    }, null, { timeout: 20000 }).then((h) => h.jsonValue(), () => '');
    check(/WebGL 2/.test(text), `without WebGL 2 the page says so: "${text}"`);
  } finally {
    await browser.close();
  }
}

const sandboxArgs = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const server = await serve(root);
const url = `http://127.0.0.1:${server.address().port}/?test`;
const browser = await chromium.launch({
  executablePath, headless: true,
  args: sandboxArgs,
});
try {
  await phoneTest(browser, url);
  await storageTest(browser, url);
  await desktopTest(browser, url);
  await noWebGlTest(url);
} catch (e) {
  check(false, `the browser test ran to its end: ${e.message}`);
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.log(`web test: ${failures.length} check(s) failed`);
  process.exit(1);
}
console.log('web test: all checks passed');
