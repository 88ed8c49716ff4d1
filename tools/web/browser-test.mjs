// The browser build on a phone: loads build-web/ in headless Chromium with a
// 390 x 844 viewport at device pixel ratio 3 and touch, checks that the game
// draws, then taps and drags and reads back from the page what the game saw.
// Exits non-zero on the first failed check.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { arg, check, finish, sandboxArgs } from './cli.mjs';
import { gameOrMessage, shownMessage } from './page.mjs';
import { storageCases } from './storage-cases.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(arg('--root', 'build-web'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const screenshotPath = arg('--screenshot', '');  // keeps the phone's first picture
const shotsDir = arg('--shots', '');  // keeps the pictures of the rings kept, opened and closed
const LOAD_TIMEOUT_MS = 120000;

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
  return imageStats(page, png.toString('base64'));
}

async function imageStats(page, pngBase64) {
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
  }, pngBase64);
}

async function touchLog(page) {
  return page.evaluate(() => Module.ringsmithTouchLog.slice());
}

const at = (type, x, y) => ({ type, css: [x, y] });

// want: at(type, x, y) in CSS pixels of a 390 wide page; each logged event
// is placed by the drawing size it carries.
function sameEvents(got, want, cssWidth = 390) {
  if (got.length !== want.length) return false;
  return got.every((e, i) => {
    const k = e.width / cssWidth;
    const [x, y] = want[i].css;
    return e.type === want[i].type && Math.abs(e.x - x * k) < 0.01 && Math.abs(e.y - (e.height - y * k)) < 0.01;
  });
}
const show = (events) => events.map((e) => `${e.type}(${e.x},${e.y} of ${e.width}x${e.height})`).join(' ');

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
  const problem = await gameOrMessage(page, 0, LOAD_TIMEOUT_MS);
  return { context, page, problem };
}

async function phoneTest(browser, url) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, {
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  }, errors);
  if (!check(problem === '', `the page starts${problem ? ': ' + problem : ''}`)) return;
  await frames(page, 10);
  check(await page.evaluate(() => crossOriginIsolated), 'the page is cross-origin isolated, so its timers are precise');

  const firstScreen = await page.evaluate(() => Module.ringsmithScreenLog[0]);
  check(firstScreen.width === 780 && firstScreen.height === 1688 && firstScreen.scale === 2,
        `at ratio 3 the game draws at most 2 pixels per CSS pixel: ${JSON.stringify(firstScreen)}`);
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
  // Each lands in drawing pixels at the draw scale of the frame that applied it (the
  // scale may move under slow software rendering), so each is checked by its own.
  // The drawing size is whole pixels, so its real ratio to the CSS size can differ
  // a little from the nominal draw scale (390 x 1.25 is drawn 488 wide).
  const cdp = await context.newCDPSession(page);
  const touch = async (type, points) => {
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y, id = 0]) => ({ x, y, id })) });
    await frames(page, 2);
  };
  await touch('touchStart', [[195, 600]]);
  await touch('touchEnd', []);
  await frames(page, 3);
  let log = await touchLog(page);
  const tap = [at('down', 195, 600), at('up', 195, 600)];
  check(sameEvents(log, tap), `a tap is seen once, scaled by the draw scale and y flipped: ${show(log)}`);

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
  check(sameEvents(log, [at('down', 60, 700), at('move', 80, 690), at('cancel', 80, 690)]),
        `a cancelled touch is cancelled where the finger was, not released: ${show(log)}`);


  // The top row at this width (780 drawing pixels, 2 a CSS pixel): icons of
  // 0.11 of the width with margins of 0.03; the showcase button is the third
  // icon, the count at the right, the showcase's cross in the right corner.
  const icon = 390 * 0.11, margin = 390 * 0.03, rowY = margin + icon / 2;
  const button = [margin * 3 + icon * 2.5, rowY], count = [390 - margin - 30, rowY];
  const cross = [390 - margin - icon / 2, rowY];
  const seen = (await touchLog(page)).length;
  const shoot = async (name) => {
    if (shotsDir) fs.writeFileSync(path.join(shotsDir, name), await page.screenshot({ type: 'png' }));
  };
  await shoot('browser-dpr3-round.png');
  await touch('touchStart', [count]);
  await touch('touchEnd', []);
  await touch('touchStart', [button]);
  await touch('touchEnd', []);
  await frames(page, 3);
  check(await page.evaluate(() => Module.ringsmithShowcase), 'a tap on the button beside the switches opens the rings kept');
  await touch('touchStart', [[195, 600]]);
  await touch('touchMove', [[195, 450]]);
  await touch('touchMove', [[195, 300]]);
  await touch('touchEnd', []);
  await frames(page, 20);
  await shoot('browser-dpr3-showcase.png');
  check((await touchLog(page)).length === seen, `no touch on the count, the button or the showcase reaches the game: ${show((await touchLog(page)).slice(seen))}`);
  await touch('touchStart', [cross]);
  await touch('touchEnd', []);
  await frames(page, 3);
  check(!(await page.evaluate(() => Module.ringsmithShowcase)), 'its cross closes it again');
  await touch('touchStart', [[195, 600]]);
  await touch('touchEnd', []);
  await frames(page, 3);
  log = (await touchLog(page)).slice(seen);
  check(sameEvents(log, tap), `closed, the round takes touches again: ${show(log)}`);

  // The swipes above were strikes of the hammer: each ends with a vibration.
  await frames(page, 90);
  const buzz = await page.evaluate(() => window.ringsmithVibrations.slice());
  check(buzz.length > 0 && buzz.every((ms) => [20, 40, 80, 400].includes(ms)),
        `strikes vibrate through navigator.vibrate: [${buzz.join(', ')}] ms`);
  // The cues made so far are in Web Audio whole, the strikes' knock (0.35 s) among them.
  const cues = await page.evaluate(() => Object.values(AL.buffers).filter((b) => b && b.audioBuf).map((b) => {
    const s = b.audioBuf.getChannelData(0);
    let peak = 0;
    for (const x of s) peak = Math.max(peak, Math.abs(x));
    return { length: b.length, samples: s.length, rate: b.audioBuf.sampleRate, bytes: b.bytesPerSample, peak };
  }));
  check(cues.some((c) => c.length === 15435) &&
        cues.every((c) => c.samples === c.length && c.rate === 44100 && c.bytes === 4 && c.peak > 0.1 && c.peak <= 1),
        `the cues reach Web Audio as made: ${JSON.stringify(cues)}`);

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
  const asleep = await page.evaluate(() => Object.values(AL.contexts).filter((c) => c && c.audioCtx)
    .map((c) => c.audioCtx.state));
  check(asleep.length > 0 && asleep.every((s) => s === 'suspended'),
        `the sound device sleeps while the page is hidden: ${asleep.join(', ')}`);
  await page.evaluate(() => window.ringsmithSetHidden(false));
  const resumed = await frames(page, 3).then(() => true, () => false);
  check(resumed, 'the game runs again once the page is shown');

  const stored = await page.evaluate(() => localStorage.getItem('ringsmith.sv'));
  check(stored === '{"level":0}', `a first run stores its progress in local storage: ${stored}`);

  check(errors.length === 0, `no page or console errors${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// Progress stored by an earlier visit picks the round the game starts with.
// Each stored value is read on its own: one that is not whole text (a lone
// UTF-16 surrogate, given here as char codes) is kept aside exactly as it was
// under KEY.broken, with one warning, and costs none of the others.
async function storageTest(browser, url) {
  for (const c of storageCases) {
    const errors = [];
    const warnings = [];
    const contextOptions = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const context = await browser.newContext(contextOptions);
    await context.addInitScript((stored) => {
      if (!sessionStorage.getItem('seeded')) {
        for (const [k, codes] of Object.entries(stored)) localStorage.setItem('ringsmith.' + k, String.fromCharCode(...codes));
        sessionStorage.setItem('seeded', '1');
      }
    }, c.stored);
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
    page.on('console', (m) => { if (/not readable text/.test(m.text())) warnings.push(m.text()); });
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.ringsmithFrames > 3, null, { timeout: LOAD_TIMEOUT_MS });
    const lines = await page.evaluate(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }));
    const round = lines.split('\n').filter(Boolean).map((l) => JSON.parse(l)).find((e) => e.event === 'round_started');
    check(round && round.round === c.round, `${c.name}: round ${c.round} starts: ${JSON.stringify(round)}`);
    const wrong = await page.evaluate((after) => Object.entries(after).filter(([k, codes]) => {
      const v = localStorage.getItem('ringsmith.' + k);
      return codes === null ? v !== null : v !== String.fromCharCode(...codes);
    }).map(([k]) => k), c.after);
    check(wrong.length === 0, `${c.name}: stored as expected${wrong.length ? ', not: ' + wrong.join(', ') : ''}`);
    check(warnings.length === c.warnings, `${c.name}: ${c.warnings} warning(s): ${warnings.join(' | ')}`);
    check(errors.length === 0, `${c.name}: no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
    await context.close();
  }
}

// Progress stored by an earlier visit is the rings kept: the showcase opens on them.
async function showcaseWithRingsTest(browser, url) {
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
  // The four rings made so far, in the showcase (its button is the third icon of the top row).
  const cdp = await context.newCDPSession(page);
  const icon = 390 * 0.11, margin = 390 * 0.03;
  for (const type of ['touchStart', 'touchEnd'])
    await cdp.send('Input.dispatchTouchEvent',
                   { type, touchPoints: type === 'touchEnd' ? [] : [{ x: margin * 3 + icon * 2.5, y: margin + icon / 2 }] });
  const opened = await page.waitForFunction(() => Module.ringsmithShowcase, null, { timeout: 10000 })
    .then(() => true, () => false);
  check(opened, 'with four rings made, the showcase opens on them');
  await page.waitForTimeout(300);
  if (shotsDir) fs.writeFileSync(path.join(shotsDir, 'browser-dpr3-showcase-4-rings.png'), await page.screenshot({ type: 'png' }));
  check(errors.length === 0, `no page errors with stored progress${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// Phones take the WebGL context of a page left in the background. Once the
// browser gives it back the game draws again from where it was: the same
// round, its frames counting on, no page error.
async function contextLossTest(browser, url) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, {
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  }, errors);
  if (!check(problem === '', `the page starts for the context loss test${problem ? ': ' + problem : ''}`)) return;
  await frames(page, 30);
  // The extension is asked for before the loss: a lost context hands out none.
  const lose = (how) => page.evaluate((h) => {
    window.ringsmithLoseContext = window.ringsmithLoseContext ||
      document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.ringsmithLoseContext[h]();
  }, how);
  await lose('loseContext');
  await page.waitForFunction(() => document.getElementById('message').style.display === 'block', null, { timeout: 5000 });
  const lost = await page.evaluate(() => Module.ringsmithFrames);
  await page.waitForTimeout(500);
  const still = await page.evaluate(() => ({
    frames: Module.ringsmithFrames, text: document.getElementById('message').textContent,
  }));
  check(still.frames === lost, `the game waits while the context is lost (${lost} -> ${still.frames}): "${still.text}"`);
  await lose('restoreContext');
  const back = await frames(page, 20).then(() => true, () => false);
  const after = await page.evaluate(() => ({
    frames: Module.ringsmithFrames, rounds: Module.ringsmithRounds,
    shown: document.getElementById('message').style.display !== 'block',
    started: FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' }).split('\n').filter((l) => /round_started/.test(l)).length,
  }));
  check(back && after.shown && after.frames > lost && after.started === 1 && after.rounds === 0,
        `once it is restored the same round plays on (${JSON.stringify(after)})`);
  const pic = await pictureStats(page);
  check(pic.colours >= 12 && pic.topShare < 0.9 && pic.darkShare < 0.9,
        `and draws a picture again (${pic.colours} colours, dark ${(pic.darkShare * 100).toFixed(1)}%)`);
  check(errors.length === 0, `no page errors over the loss${errors.length ? ': ' + errors.join('; ') : ''}`);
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
  const screen = await page.evaluate(() => Module.ringsmithScreenLog[0]);
  check(screen.width === 540 && screen.height === 960 && screen.scale === 1, `ratio 1 draws at 1: ${JSON.stringify(screen)}`);
  // Below ratio 2 frames are multisampled in a buffer of the game's own and resolved into the canvas.
  const pic = await pictureStats(page);
  check(pic.colours >= 12 && pic.topShare < 0.9 && pic.darkShare < 0.9,
        `multisampled at ratio 1, it draws a picture (${pic.colours} colours, dark ${(pic.darkShare * 100).toFixed(1)}%)`);
  const noPrompt = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display === 'none');
  check(noPrompt, 'a desktop window gets no prompt to turn it');
  await page.mouse.move(200, 300);
  await page.mouse.down();
  await frames(page, 2);
  await page.mouse.move(260, 340);
  await frames(page, 2);
  await page.mouse.up();
  await frames(page, 3);
  const log = await touchLog(page);
  const want = [at('down', 200, 300), at('move', 260, 340), at('up', 260, 340)];
  check(sameEvents(log, want, 540), `the mouse drags like a finger on a desktop: ${show(log)}`);
  check(errors.length === 0, `no page or console errors on a desktop${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// The server sends the files made at build time as they are, with their encoding.
async function servingTest(url) {
  const cases = [
    { file: 'game.wasm', accept: 'gzip, deflate, br', encoding: 'br', type: 'application/wasm', decode: zlib.brotliDecompressSync },
    { file: 'game.wasm', accept: 'gzip', encoding: 'gzip', type: 'application/wasm', decode: zlib.gunzipSync },
    { file: 'game.js', accept: 'br', encoding: 'br', type: 'text/javascript', decode: zlib.brotliDecompressSync },
    { file: '', accept: 'gzip, br', encoding: 'br', type: 'text/html', decode: zlib.brotliDecompressSync, raw: 'index.html' },
    { file: 'game.bin', accept: 'identity', encoding: null, type: 'application/octet-stream', decode: (b) => b },
  ];
  for (const c of cases) {
    // Node's fetch would decode the body itself; the raw bytes are wanted here.
    const res = await new Promise((resolve, reject) => {
      import('node:http').then(({ get }) => get(url + c.file, { headers: { 'Accept-Encoding': c.accept } }, (r) => {
        const chunks = [];
        r.on('data', (d) => chunks.push(d));
        r.on('end', () => resolve({ headers: r.headers, status: r.statusCode, body: Buffer.concat(chunks) }));
      }).on('error', reject));
    });
    const h = res.headers;
    const same = res.status === 200 && c.decode(res.body).equals(fs.readFileSync(path.join(root, c.raw || c.file)));
    check(same && (h['content-encoding'] || null) === c.encoding && (h['content-type'] || '').startsWith(c.type) &&
          /accept-encoding/i.test(h.vary || '') && /max-age=0/.test(h['cache-control'] || '') && !!h.etag &&
          h['cross-origin-opener-policy'] === 'same-origin' && h['cross-origin-embedder-policy'] === 'require-corp',
          `/${c.file} for "${c.accept}": ${h['content-encoding'] || 'plain'}, ${h['content-type']}, ` +
          `${res.body.length} bytes, cache "${h['cache-control']}", etag ${h.etag ? 'yes' : 'no'}, ` +
          `COOP ${h['cross-origin-opener-policy']}, COEP ${h['cross-origin-embedder-policy']}${same ? '' : ', WRONG BODY'}`);
  }
}

async function manifestTest(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  const href = await page.evaluate(() => document.querySelector('link[rel=manifest]')?.href);
  const m = href ? await (await fetch(href)).json() : {};
  check(m.name === 'Ringsmith' && m.short_name && m.orientation === 'portrait' &&
        ['standalone', 'fullscreen'].includes(m.display) && /^#[0-9a-f]{6}$/i.test(m.theme_color || '') &&
        /^#[0-9a-f]{6}$/i.test(m.background_color || '') && m.start_url,
        `the manifest names the game, portrait, ${m.display}, colours ${m.theme_color} / ${m.background_color}`);
  const icons = m.icons || [];
  const seen = [];
  for (const icon of icons) {
    // Decoded by the browser itself: the image must be one it can show, at the size it claims.
    const [w, h] = await page.evaluate(async (src) => {
      const image = new Image();
      image.src = src;
      try {
        await image.decode();
        return [image.naturalWidth, image.naturalHeight];
      } catch (e) {
        return [0, 0];
      }
    }, new URL(icon.src, href).href);
    seen.push(`${icon.sizes} ${icon.purpose || 'any'} ${w}x${h}`);
    check(`${w}x${h}` === icon.sizes, `icon ${icon.src} is the ${icon.sizes} it says (${w}x${h})`);
  }
  check(['192x192', '512x512'].every((sz) => icons.some((i) => i.sizes === sz && /any/.test(i.purpose || 'any'))) &&
        icons.some((i) => /maskable/.test(i.purpose || '')), `the icons phones ask for: ${seen.join(', ')}`);
  const meta = await page.evaluate(() => ({
    viewport: document.querySelector('meta[name=viewport]').content,
    description: document.querySelector('meta[name=description]')?.content || '',
  }));
  check(!/user-scalable|maximum-scale/.test(meta.viewport) && meta.description.length > 20,
        `the page may be zoomed and says what it is (viewport "${meta.viewport}")`);
  await page.close();
}

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const cacheNames = (page) => page.evaluate(() => caches.keys());
const buildOf = (page) => page.evaluate(() => document.querySelector('meta[name=ringsmith-build]').content);
async function controlled(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
}

// After one visit the game starts with no network; a new build replaces the old copy.
async function offlineTest(browser, server) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, server.url, phone, errors);
  if (!check(problem === '', `the page starts for the offline test${problem ? ': ' + problem : ''}`)) return server;
  await controlled(page);
  const firstBuild = await buildOf(page);
  check(JSON.stringify(await cacheNames(page)) === JSON.stringify([`ringsmith-${firstBuild}`]),
        `one visit keeps this build's files: ${await cacheNames(page)}`);

  // A kept file gone bad is noticed by its hash and fetched again: the game
  // starts, and the copy is whole again for the offline start below.
  const wasmSize = fs.statSync(path.join(root, 'game.wasm')).size;
  await page.evaluate(async (name) => {
    const cache = await caches.open(name);
    await cache.put('game.wasm', new Response(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0, 7]),
                                             { headers: { 'Content-Type': 'application/wasm' } }));
  }, `ringsmith-${firstBuild}`);
  await page.reload();
  const repaired = await page.waitForFunction(() => window.Module && Module.ringsmithFrames > 5, null, { timeout: LOAD_TIMEOUT_MS })
    .then(() => true, () => false);
  const keptSize = await page.evaluate(async (name) => {
    const hit = await (await caches.open(name)).match('game.wasm');
    return hit ? (await hit.arrayBuffer()).byteLength : -1;
  }, `ringsmith-${firstBuild}`);
  check(repaired && keptSize === wasmSize, `a bad kept game.wasm is fetched again and kept whole (${keptSize} of ${wasmSize} bytes)`);

  await context.setOffline(true);
  await page.reload();
  const offline = await page.waitForFunction(() => window.Module && Module.ringsmithFrames > 5, null, { timeout: LOAD_TIMEOUT_MS })
    .then(() => true, () => false);
  check(offline, 'with no network the game starts and plays from the kept copy');
  await context.setOffline(false);

  // The next build: the same files with another id, served at the same address.
  const next = fs.mkdtempSync(path.join(os.tmpdir(), 'ringsmith-next-'));
  fs.cpSync(root, next, { recursive: true });
  const nextBuild = 'nextbuild' + firstBuild.slice(9);
  for (const f of ['index.html', 'sw.js'])
    fs.writeFileSync(path.join(next, f), fs.readFileSync(path.join(next, f), 'utf8').replaceAll(firstBuild, nextBuild));
  // The worker checks the page by its hash: the new page's.
  const sha = (f) => crypto.createHash('sha256').update(fs.readFileSync(f)).digest('hex');
  fs.writeFileSync(path.join(next, 'sw.js'), fs.readFileSync(path.join(next, 'sw.js'), 'utf8')
    .replace(sha(path.join(root, 'index.html')), sha(path.join(next, 'index.html'))));
  spawnSync(process.execPath, [path.join(here, 'compress.mjs'), next], { stdio: 'inherit' });
  await server.stop();
  const nextServer = await startServer(next, server.port);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.ringsmithFrames > 0, null, { timeout: LOAD_TIMEOUT_MS });
  // The page's own start asks for a newer worker. Headless Chromium sends that
  // request only about a minute after a restart of the server at the same
  // address (it does so for an update asked by the test as well): wait for it.
  let replaced = false;
  for (let i = 0; i < 180 && !replaced; ++i) {
    const names = await cacheNames(page);
    replaced = names.length === 1 && names[0] === `ringsmith-${nextBuild}`;
    if (!replaced) await page.waitForTimeout(500);
  }
  check(replaced, `a new build's copy replaces the old one: ${await cacheNames(page)}`);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.ringsmithFrames > 0, null, { timeout: LOAD_TIMEOUT_MS });
  check(await buildOf(page) === nextBuild, `the next visit runs the new build (${await buildOf(page)})`);
  check(errors.length === 0, `no page errors offline or across builds${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
  leftovers.push(next);
  return nextServer;
}

// At ratio 2 the game draws at 2; frames kept slow by other work lower the scale,
// and it climbs back once they are quick again. A small page keeps software rendering quick.
async function drawScaleTest(browser, url) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, {
    viewport: { width: 160, height: 284 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  }, errors);
  if (!check(problem === '', `the page starts at ratio 2${problem ? ': ' + problem : ''}`)) return;
  const first = await page.evaluate(() => Module.ringsmithScreenLog[0]);
  check(first.scale === 2 && first.width === 320 && first.height === 568, `ratio 2 draws at 2: ${JSON.stringify(first)}`);
  await page.evaluate(() => {
    window.ringsmithBusy = true;
    const busy = () => {
      if (!window.ringsmithBusy) return;
      const until = performance.now() + 70;
      while (performance.now() < until) { /* a page doing too much each frame */ }
      requestAnimationFrame(busy);
    };
    requestAnimationFrame(busy);
  });
  const lowered = await page.waitForFunction(() => Module.ringsmithScreen.scale === 1, null, { timeout: 30000, polling: 200 })
    .then(() => true, () => false);
  const low = await page.evaluate(() => Module.ringsmithScreen);
  check(lowered && low.width === 160 && low.height === 284, `slow frames lower the drawing to 1 pixel per CSS pixel: ${JSON.stringify(low)}`);
  await page.evaluate(() => { window.ringsmithBusy = false; });
  const raised = await page.waitForFunction(() => Module.ringsmithScreen.scale > 1, null, { timeout: 60000, polling: 200 })
    .then(() => true, () => false);
  check(raised, `quick frames raise it again: ${JSON.stringify(await page.evaluate(() => Module.ringsmithScreen))}`);
  const sharp = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { ok: Math.abs(c.width - Math.round(r.width * Module.ringsmithScreen.scale)) <= 1, w: c.width, css: r.width };
  });
  check(sharp.ok, `the canvas is drawn at its CSS size times the scale (${sharp.w} for ${sharp.css} CSS px)`);
  check(errors.length === 0, `no page errors while the scale moves${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// Keeps the drawing buffer of the first frame drawn at each rung, read inside that
// frame (a screenshot would be too slow to catch a rung before the next).
async function keepFirstFrameOfEachRung(page) {
  await page.evaluate(() => {
    window.ringsmithRungFrames = [];
    let frames = Module.ringsmithFrames;
    let last = null;
    Object.defineProperty(Module, 'ringsmithFrames', {
      configurable: true,
      get: () => frames,
      set: (value) => {
        frames = value;
        if (Module.ringsmithScreen === last) return;
        last = Module.ringsmithScreen;
        window.ringsmithRungFrames.push({ rung: last, png: document.getElementById('canvas').toDataURL('image/png') });
      },
    });
  });
}

// Below ratio 2 slow frames first drop the samples, then lower the scale rung by
// rung to one CSS pixel a pixel. The picture at each rung is looked at, and taps
// are checked on the way down.
async function qualityLadderTest(browser, url, width, height, ratio, shotName) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, {
    viewport: { width, height }, deviceScaleFactor: ratio, isMobile: true, hasTouch: true,
  }, errors);
  if (!check(problem === '', `the page starts at ratio ${ratio}${problem ? ': ' + problem : ''}`)) return;
  await keepFirstFrameOfEachRung(page);
  const cdp = await context.newCDPSession(page);
  const name = (rung) => `${rung.scale}${rung.multisampled ? ' multisampled' : ''}`;
  const tap = [Math.round(width / 2), Math.round(height * 0.7)];
  const tappedAt = [];
  for (;;) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: tap[0], y: tap[1], id: 0 }] });
    await frames(page, 2);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await frames(page, 3);
    const log = await page.evaluate(() => Module.ringsmithTouchLog.splice(0));
    tappedAt.push(log.map((e) => e.width).join('/'));
    check(sameEvents(log, [at('down', ...tap), at('up', ...tap)], width), `a tap lands where it was made: ${show(log)}`);
    const rung = await page.evaluate(() => Module.ringsmithScreen);
    if (rung.scale === 1 && !rung.multisampled) break;
    // Slow frames until the next change of rung.
    const stepped = await page.evaluate(() => new Promise((resolve) => {
      const start = Module.ringsmithScreen;
      const until = performance.now() + 20000;
      const busy = () => {
        if (Module.ringsmithScreen !== start || performance.now() > until) {
          resolve(Module.ringsmithScreen !== start);
          return;
        }
        const end = performance.now() + 70;
        while (performance.now() < end) { /* a page doing too much each frame */ }
        requestAnimationFrame(busy);
      };
      requestAnimationFrame(busy);
    }));
    if (!check(stepped, `slow frames take the game a rung down from ${name(rung)}`)) break;
  }
  const drawn = await page.evaluate(() => window.ringsmithRungFrames.map((f) => ({ rung: f.rung, png: f.png.split(',')[1] })));
  for (const f of drawn) {
    const pic = await imageStats(page, f.png);
    if (shotsDir) fs.writeFileSync(path.join(shotsDir, `${shotName}-${name(f.rung).replace(' ', '-')}.png`), Buffer.from(f.png, 'base64'));
    check(pic.width === f.rung.width && pic.height === f.rung.height && pic.colours >= 12 && pic.topShare < 0.9 &&
          pic.darkShare < 0.9,
          `at ${name(f.rung)} the game draws a picture (${pic.width} x ${pic.height}, ${pic.colours} colours, ` +
          `dark ${(pic.darkShare * 100).toFixed(1)}%)`);
  }
  const top = Math.min(ratio, 2);
  const want = [`${top} multisampled`, `${top}`];
  for (let s = top - 0.25; s > 1; s -= 0.25) want.push(`${s}`);
  if (top > 1) want.push('1');
  const log = await page.evaluate(() => Module.ringsmithScreenLog);
  check(JSON.stringify(log.map(name)) === JSON.stringify(want) && drawn.length === want.length,
        `the samples go first, then the scale: ${log.map(name).join(', ')} (taps at drawing widths ${tappedAt.join(', ')})`);
  check(errors.length === 0, `no page errors down the ladder${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// Sideways: a prompt and a game standing still; upright again: it plays on.
async function landscapeTest(browser, url) {
  const errors = [];
  const { context, page, problem } = await openGame(browser, url, phone, errors);
  if (!check(problem === '', `the page starts for the landscape test${problem ? ': ' + problem : ''}`)) return;
  await frames(page, 5);
  // A swipe in progress when the phone turns: the hammer is wound up.
  const cdp = await context.newCDPSession(page);
  const touch = async (type, points) => {
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y]) => ({ x, y, id: 0 })) });
    await frames(page, 2);
  };
  await touch('touchStart', [[200, 500]]);
  for (let i = 1; i <= 10; ++i) await touch('touchMove', [[200 + 4 * i, 500 - 6 * i]]);
  const buzzBefore = await page.evaluate(() => window.ringsmithVibrations.length);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForFunction(() => getComputedStyle(document.getElementById('turn')).display !== 'none', null, { timeout: 5000 })
    .catch(() => {});
  const prompt = await page.evaluate(() => ({
    shown: getComputedStyle(document.getElementById('turn')).display !== 'none',
    text: document.getElementById('turn').textContent.trim(),
  }));
  const before = await page.evaluate(() => Module.ringsmithFrames);
  await page.waitForTimeout(700);
  const after = await page.evaluate(() => Module.ringsmithFrames);
  check(prompt.shown && /upright/.test(prompt.text) && after === before,
        `sideways: "${prompt.text}" and the game holds (${before} -> ${after} frames)`);
  await page.setViewportSize({ width: 390, height: 844 });
  const resumed = await frames(page, 5).then(() => true, () => false);
  const hidden = await page.evaluate(() => getComputedStyle(document.getElementById('turn')).display === 'none');
  check(resumed && hidden, 'upright again: the prompt goes and the game plays on');
  // The touch the turn cut off is cancelled, not released: upright again, no strike.
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await frames(page, 60);
  const cut = (await touchLog(page)).map((e) => e.type);
  const buzzAfter = await page.evaluate(() => window.ringsmithVibrations.length);
  check(cut[0] === 'down' && cut[cut.length - 1] === 'cancel' && !cut.includes('up') && buzzAfter === buzzBefore,
        `a swipe cut off by the turn is cancelled and does not strike: ${cut.join(' ')}; vibrations ${buzzBefore} -> ${buzzAfter}`);
  check(errors.length === 0, `no page errors turning the phone${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// The drill's loop swells and fades with the drilling: in the browser each
// change of its gain is a ramp of the gain node, never a jump at a frame.
async function gainRampTest(browser, url) {
  const errors = [];
  const context = await browser.newContext(phone);
  await context.addInitScript(() => {
    const seen = { ramps: 0, jumps: 0, watch: false };
    window.ringsmithGain = seen;
    const make = AudioContext.prototype.createGain;
    AudioContext.prototype.createGain = function () {
      const node = make.call(this);
      node.gain.ringsmithSourceGain = true;
      return node;
    };
    const proto = AudioParam.prototype;
    const ramp = proto.linearRampToValueAtTime;
    proto.linearRampToValueAtTime = function (v, t) {
      if (this.ringsmithSourceGain && seen.watch) seen.ramps++;
      return ramp.call(this, v, t);
    };
    const value = Object.getOwnPropertyDescriptor(proto, 'value');
    Object.defineProperty(proto, 'value', {
      get: value.get,
      set(v) { if (this.ringsmithSourceGain && seen.watch) seen.jumps++; value.set.call(this, v); },
      configurable: true,
    });
  });
  const page = await context.newPage();
  page.on('pageerror', (e) => errors.push(`page error: ${e.message}`));
  await page.goto(`${url}&skip-to=drilling`);
  const problem = await gameOrMessage(page, 0, LOAD_TIMEOUT_MS);
  if (!check(problem === '', `the page starts at the drilling${problem ? ': ' + problem : ''}`)) return;
  // The sound device opens at the first touch (its sources set their first
  // gain as they are made): a finger held on the table drills, and lifted lets
  // the loop fade.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600, id: 0 }] });
  await frames(page, 10);
  await page.evaluate(() => { window.ringsmithGain.watch = true; });
  await frames(page, 190);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await frames(page, 60);
  const seen = await page.evaluate(() => ({ ...window.ringsmithGain }));
  check(seen.ramps >= 3 && seen.jumps === 0,
        `the drill loop's gain moves by ramps, not jumps: ${seen.ramps} ramps, ${seen.jumps} jumps`);
  check(errors.length === 0, `no page errors drilling${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// A second tab neither plays nor saves while the first is open; it starts once that one is closed.
async function twoTabsTest(browser, url) {
  const context = await browser.newContext(phone);
  const first = await context.newPage();
  await first.goto(url);
  await first.waitForFunction(() => window.Module && Module.ringsmithFrames > 3, null, { timeout: LOAD_TIMEOUT_MS });
  const second = await context.newPage();
  await second.goto(url);
  const told = await shownMessage(second, 20000);
  await first.evaluate(() => localStorage.setItem('ringsmith.sv', '{"level":2}'));
  await second.waitForTimeout(500);
  const secondFrames = await second.evaluate(() => (window.Module && Module.ringsmithFrames) || 0);
  check(/another tab/.test(told) && secondFrames === 0,
        `a second tab says "${told}" and does not run (${secondFrames} frames)`);
  await first.close();
  const started = await second.waitForFunction(() => window.Module && Module.ringsmithFrames > 3, null, { timeout: LOAD_TIMEOUT_MS })
    .then(() => true, () => false);
  const hidden = await second.evaluate(() => document.getElementById('message').style.display !== 'block');
  const lines = started ? await second.evaluate(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' })) : '';
  const round = lines.split('\n').filter(Boolean).map((l) => JSON.parse(l)).find((e) => e.event === 'round_started');
  check(started && hidden && round && round.round === 3,
        `once the first tab is gone the second starts, on the progress the first left: ${JSON.stringify(round)}`);
  await context.close();
}

// A browser without WebGL 2 gets a clear message instead of a black page.
async function noWebGlTest(url) {
  const browser = await chromium.launch({ executablePath, headless: true, args: [...sandboxArgs, '--disable-3d-apis'] });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    const text = await shownMessage(page, 20000);
    check(/WebGL 2/.test(text), `without WebGL 2 the page says so: "${text}"`);
  } finally {
    await browser.close();
  }
}

let server = await startServer(root);
const leftovers = [];
const url = () => `${server.url}?test`;
const browser = await chromium.launch({
  executablePath, headless: true,
  args: sandboxArgs,
});
try {
  await servingTest(server.url);
  await manifestTest(browser, url());
  await phoneTest(browser, url());
  await storageTest(browser, url());
  await contextLossTest(browser, url());
  await showcaseWithRingsTest(browser, url());
  await desktopTest(browser, url());
  await drawScaleTest(browser, url());
  await qualityLadderTest(browser, url(), 412, 823, 1.75, 'browser-dpr1.75-ladder');
  await qualityLadderTest(browser, url(), 390, 844, 1, 'browser-dpr1-ladder');
  await landscapeTest(browser, url());
  await gainRampTest(browser, url());
  await twoTabsTest(browser, url());
  server = await offlineTest(browser, server);
  await noWebGlTest(url());
} catch (e) {
  check(false, `the browser test ran to its end: ${e.message}`);
} finally {
  await browser.close();
  await server.stop();
  for (const dir of leftovers) fs.rmSync(dir, { recursive: true, force: true });
}
finish('web test');
