// The browser build in Firefox ESR as well: an autoplayed round, touches,
// stored progress, the service worker's kept copy and an offline start.
// Firefox is driven by puppeteer-core over WebDriver BiDi in a window (run it
// under Xvfb: headless Firefox here offers no WebGL 2). Exits non-zero on the
// first failed check.
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { startServer } from './server.mjs';
import { arg, check, finish } from './cli.mjs';
import { storageCases } from './storage-cases.mjs';

const root = path.resolve(arg('--root', 'build-web'));
const executablePath = arg('--firefox', '/usr/bin/firefox-esr');
const LOAD_TIMEOUT_MS = 120000;
const ROUND_TIMEOUT_MS = 240000;
const viewport = { width: 390, height: 844 };

const framesOf = (page) => page.evaluate(() => (window.Module && Module.ringsmithFrames) || 0);
async function frames(page, count) {
  const start = await framesOf(page);
  await page.waitForFunction((n) => (window.Module && Module.ringsmithFrames) >= n, { timeout: 30000 }, start + count);
}
async function started(page, timeout = LOAD_TIMEOUT_MS) {
  return page.waitForFunction(() => window.Module && Module.ringsmithFrames > 5, { timeout }).then(() => true, () => false);
}
const analytics = (page) => page.evaluate(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' })
  .split('\n').filter(Boolean).map((l) => JSON.parse(l)));

// A page of a fresh profile of its own (its own storage, caches and workers).
async function openPage(browser, errors, warnings) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(viewport);
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(`console error: ${m.text()}`);
    if (warnings && /not readable text/.test(m.text())) warnings.push(m.text());
  });
  return { context, page };
}

async function roundTest(browser, url) {
  const errors = [];
  const { context, page } = await openPage(browser, errors);
  const t0 = Date.now();
  await page.goto(url + '&autoplay');
  if (!check(await started(page), 'Firefox: the page starts')) return context.close();
  const done = await page.waitForFunction(() => Module.ringsmithRounds >= 1, { timeout: ROUND_TIMEOUT_MS })
    .then(() => true, () => false);
  const events = done ? (await analytics(page)).map((e) => e.event) : [];
  check(done && events.includes('round_complete'),
        `Firefox: an autoplayed round completes (${((Date.now() - t0) / 1000).toFixed(0)} s)`);
  check(errors.length === 0, `Firefox: no page errors over the round${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// Touches as a finger gives them (WebDriver's touch pointer): the game sees
// each once, at its place in drawing pixels, y from the bottom.
async function touchTest(browser, url) {
  const errors = [];
  const { context, page } = await openPage(browser, errors);
  await page.goto(url);
  if (!check(await started(page), 'Firefox: the page starts for touches')) return context.close();
  // The loading bar fades out over the game: touches before it is gone land on it.
  await page.waitForFunction(() => getComputedStyle(document.getElementById('loader')).display === 'none', { timeout: 5000 });
  const placed = (e, x, y) => {
    const k = e.width / viewport.width;
    return Math.abs(e.x - x * k) < 1 && Math.abs(e.y - (e.height - y * k)) < 1;
  };
  const steps = [
    {
      name: 'a tap', act: async () => {
        const finger = await page.touchscreen.touchStart(195, 600);
        await frames(page, 2);
        await finger.end();
      },
      want: [['down', 195, 600], ['up', 195, 600]],
    },
    {
      name: 'a drag', act: async () => {
        const finger = await page.touchscreen.touchStart(100, 400);
        await frames(page, 2);
        await finger.move(150, 450);
        await frames(page, 2);
        await finger.move(200, 500);
        await frames(page, 2);
        await finger.end();
      },
      want: [['down', 100, 400], ['move', 150, 450], ['move', 200, 500], ['up', 200, 500]],
    },
  ];
  for (const s of steps) {
    await page.evaluate(() => { Module.ringsmithTouchLog.length = 0; });
    await s.act();
    await frames(page, 3);
    const log = await page.evaluate(() => Module.ringsmithTouchLog.slice());
    const ok = log.length === s.want.length && log.every((e, i) => e.type === s.want[i][0] && placed(e, s.want[i][1], s.want[i][2]));
    check(ok, `Firefox: ${s.name} is seen once, in place: ${log.map((e) => `${e.type}(${e.x},${e.y})`).join(' ')}`);
  }
  check(errors.length === 0, `Firefox: no page errors over touches${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

async function storageTest(browser, url) {
  for (const c of storageCases) {
    const errors = [];
    const warnings = [];
    const { context, page } = await openPage(browser, errors, warnings);
    await page.evaluateOnNewDocument((stored) => {
      // Also run in the blank document a cross-origin isolated page replaces, which has no storage.
      if (location.protocol !== 'http:') return;
      if (!sessionStorage.getItem('seeded')) {
        for (const [k, codes] of Object.entries(stored)) localStorage.setItem('ringsmith.' + k, String.fromCharCode(...codes));
        sessionStorage.setItem('seeded', '1');
      }
    }, c.stored);
    await page.goto(url);
    if (!check(await started(page), `Firefox, ${c.name}: the page starts`)) {
      await context.close();
      continue;
    }
    const round = (await analytics(page)).find((e) => e.event === 'round_started');
    check(round && round.round === c.round, `Firefox, ${c.name}: round ${c.round} starts: ${JSON.stringify(round)}`);
    const wrong = await page.evaluate((after) => Object.entries(after).filter(([k, codes]) => {
      const v = localStorage.getItem('ringsmith.' + k);
      return codes === null ? v !== null : v !== String.fromCharCode(...codes);
    }).map(([k]) => k), c.after);
    check(wrong.length === 0, `Firefox, ${c.name}: stored as expected${wrong.length ? ', not: ' + wrong.join(', ') : ''}`);
    check(warnings.length === c.warnings, `Firefox, ${c.name}: ${c.warnings} warning(s): ${warnings.join(' | ')}`);
    check(errors.length === 0, `Firefox, ${c.name}: no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
    await context.close();
  }
}

// One visit keeps this build's files; a kept file gone bad is fetched again;
// with the server gone the game starts from the kept copy.
async function keptCopyTest(browser, server) {
  const errors = [];
  const { context, page } = await openPage(browser, errors);
  await page.goto(server.url);
  if (!check(await started(page), 'Firefox: the page starts for the kept copy')) return context.close();
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const build = await page.evaluate(() => document.querySelector('meta[name=ringsmith-build]').content);
  const cache = `ringsmith-${build}`;
  const names = await page.evaluate(() => caches.keys());
  check(JSON.stringify(names) === JSON.stringify([cache]), `Firefox: one visit keeps this build's files: ${names}`);

  const wasmSize = fs.statSync(path.join(root, 'game.wasm')).size;
  await page.evaluate(async (name) => {
    await (await caches.open(name)).put('game.wasm', new Response(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 7]),
                                                              { headers: { 'Content-Type': 'application/wasm' } }));
  }, cache);
  await page.reload();
  const repaired = await started(page);
  const keptSize = await page.evaluate(async (name) => {
    const hit = await (await caches.open(name)).match('game.wasm');
    return hit ? (await hit.arrayBuffer()).byteLength : -1;
  }, cache);
  check(repaired && keptSize === wasmSize,
        `Firefox: a bad kept game.wasm is fetched again and kept whole (${keptSize} of ${wasmSize} bytes)`);

  await server.stop();
  await page.reload();
  check(await started(page), 'Firefox: with the server gone the game starts and plays from the kept copy');
  check(errors.length === 0, `Firefox: no page errors with the kept copy${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

const server = await startServer(root);
const url = `${server.url}?test`;
const browser = await puppeteer.launch({
  browser: 'firefox', executablePath, headless: false,
  args: [`--width=${viewport.width}`, `--height=${viewport.height + 100}`],
  // Touch events, as on a phone.
  extraPrefsFirefox: { 'dom.w3c_touch_events.enabled': 1 },
});
try {
  await roundTest(browser, url);
  await touchTest(browser, url);
  await storageTest(browser, url);
  await keptCopyTest(browser, server);
} catch (e) {
  check(false, `the Firefox test ran to its end: ${e.message}`);
} finally {
  await browser.close();
  await server.stop();
}
finish('Firefox test');
