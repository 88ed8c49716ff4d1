// The browser build's analytics against the real collector (build/release's
// ringsmith-collector on a SQLite file of its own): a round played online, then
// offline and online again, a tab closed while its events wait, and the
// designers' page reading a known set of rounds. Run by tools/web/test.sh.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { arg, check, finish, sandboxArgs } from './cli.mjs';
import { gameOrMessage } from './page.mjs';

const root = path.resolve(arg('--root', 'build-web'));
const collectorBin = path.resolve(arg('--collector', 'build/release/collector/ringsmith-collector'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const shots = arg('--screenshots', '');  // a folder for the designers' page pictures
const LOAD_TIMEOUT_MS = 120000;
const ROUND_TIMEOUT_MS = 240000;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'ringsmith-analytics-'));

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// The collector program; resolves once it says it listens.
async function startCollector(store) {
  const port = await freePort();
  const child = spawn(collectorBin, ['--port', String(port), '--store', store], { stdio: ['ignore', 'ignore', 'pipe'] });
  await new Promise((resolve, reject) => {
    let said = '';
    child.stderr.on('data', (d) => { said += d; if (said.includes('listening on')) resolve(); });
    child.once('exit', (code) => reject(new Error(`the collector stopped (status ${code}): ${said}`)));
  });
  const url = `http://127.0.0.1:${port}`;
  return {
    url, funnel: (q = '') => fetch(`${url}/api/funnel${q}`).then((r) => r.json()),
    stop: () => new Promise((resolve) => { if (child.exitCode !== null) return resolve(); child.once('exit', resolve); child.kill('SIGTERM'); }),
  };
}

// Waits (bounded) until fn() is true, asking every `ms`.
async function until(fn, timeout, ms = 250) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await fn()) return true;
    await new Promise((r) => setTimeout(r, ms));
  }
  return false;
}

const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const levelCounts = (f) => f.levels.map((l) => `${l.started}/${l.complete}`).join(' ');
const analytics = (page) => page.evaluate(() => {
  const a = Module.ringsmithAnalytics;
  return a ? { queued: a.queue.length, sent: a.sent, failures: a.failures, beacons: a.beacons, session: a.source.session,
               build: a.source.build, config: a.source.config } : null;
});

// One autoplayed round: online, then offline for a while, then online again.
async function roundTest(browser, site, collector) {
  const context = await browser.newContext(phone);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${site.url}?autoplay&seed=3&analytics=${encodeURIComponent(collector.url)}`);
  const problem = await gameOrMessage(page, 0, LOAD_TIMEOUT_MS);
  if (!check(problem === '', `the page plays with a collector${problem ? ': ' + problem : ''}`)) return;
  const reached = await until(async () => (await collector.funnel()).rounds_started === 1, 30000);
  check(reached, 'the round\'s start reaches the collector while online');
  const a = await analytics(page);
  check(/^[0-9a-f]{16}$/.test(a.build) && a.build === await page.evaluate(() =>
          document.querySelector('meta[name=ringsmith-build]').content) && /^[0-9a-f]{16}$/.test(a.config),
        `batches carry the page's build and the designer file's hash (${a.build}, ${a.config})`);

  await context.setOffline(true);
  const queuedOffline = await until(async () => {
    const s = await analytics(page);
    return s.queued > 0 && s.failures > 0;
  }, ROUND_TIMEOUT_MS);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('ringsmith-analytics.queue') || '[]').length);
  check(queuedOffline && stored > 0, `offline, the events wait in the page's storage (${stored} kept)`);
  const before = await collector.funnel();
  await context.setOffline(false);
  const caughtUp = await until(async () => (await analytics(page)).queued === 0, 30000);
  const after = await collector.funnel();
  check(caughtUp && levelCounts(after) !== levelCounts(before),
        `online again, they reach the collector (${levelCounts(before)} -> ${levelCounts(after)})`);

  const ended = await page.waitForFunction(() => Module.ringsmithRounds >= 1, null, { timeout: ROUND_TIMEOUT_MS, polling: 500 })
    .then(() => true, () => false);
  await until(async () => (await analytics(page)).queued === 0 && (await collector.funnel()).rounds_complete >= 1, 30000);
  const f = await collector.funnel();
  // The next round may have begun meanwhile: its start counts, nothing of it is complete.
  const completes = f.levels.map((l) => l.complete).join(' ');
  check(ended && f.rounds_complete === 1 && completes === '1 1 1 1 1' && f.rounds_started <= 2 &&
        f.levels[0].started === f.rounds_started && f.levels.slice(1).every((l) => l.started === 1),
        `a browser round shows on /api/funnel: ${f.rounds_started} started, ${f.rounds_complete} complete, levels ${levelCounts(f)}`);
  check(errors.length === 0, `no page errors while sending${errors.length ? ': ' + errors.join('; ') : ''}`);
  await context.close();
}

// A tab closed while its events wait for an answer sends them with a beacon;
// the next visit sends them again from storage, and the collector keeps them once.
async function closingTest(browser, site, collector) {
  const context = await browser.newContext(phone);
  const link = `${site.url}?seed=5&analytics=${encodeURIComponent(collector.url)}`;
  const page = await context.newPage();
  // The answers never come on this visit: a network that holds requests.
  await page.addInitScript((collectorUrl) => {
    const real = window.fetch;
    window.fetch = (url, init) => (String(url).startsWith(collectorUrl) ? new Promise(() => {}) : real(url, init));
  }, collector.url);
  await page.goto(link);
  await gameOrMessage(page, 0, LOAD_TIMEOUT_MS);
  const held = await until(async () => (await analytics(page)).queued >= 2, 30000, 100);
  const session = (await analytics(page)).session;
  const before = (await collector.funnel()).rounds_started;
  await page.close({ runBeforeUnload: true });
  const arrived = await until(async () => (await collector.funnel()).rounds_started === before + 1, 30000);
  check(held && arrived, `closing the tab sends what it held by beacon (rounds started ${before} -> ${before + (arrived ? 1 : 0)})`);

  const again = await context.newPage();
  await again.goto(link);
  await gameOrMessage(again, 0, LOAD_TIMEOUT_MS);
  const resent = await until(async () => {
    const q = await again.evaluate(() => Module.ringsmithAnalytics.queue);
    return !q.some((item) => item.source.session === session);
  }, 30000);
  await until(async () => (await analytics(again)).queued === 0, 30000);
  const f = await collector.funnel();
  check(resent && f.rounds_started === before + 2,
        `the next visit sends the closed tab's events again and they are stored once (${f.rounds_started} rounds started)`);
  await context.close();
}

// A known set of rounds, sent as the game sends them.
function roundBatch(install, session, build, config, round, firstSeq, seconds, levelsDone = 5) {
  const events = [];
  let seq = firstSeq, t = 0;
  const add = (event, n) => {
    const e = { seq: seq++, event };
    if (event.startsWith('round')) Object.assign(e, { round: n, wins: -1, losses: -1 }); else e.level = n;
    Object.assign(e, { frame: Math.round(t * 60), time: t, realtime: t });
    events.push(e);
  };
  add('level_started', 1);
  add('round_started', round);
  for (let level = 1; level <= 5; ++level) {
    if (level > 1) add('level_started', level);
    if (level > levelsDone) return { install, session, build, config, events };
    t += seconds[level - 1];
    add('level_complete', level);
  }
  add('round_complete', round);
  return { install, session, build, config, events };
}

async function designersPageTest(browser, collector) {
  const hex = (c) => c.repeat(32);
  const first = '00112233aabbccdd', second = 'ffffffffffffffff';
  const batches = [
    roundBatch(hex('a'), hex('1'), 'web-aaaa', first, 1, 0, [10, 8, 6, 20, 4]),
    roundBatch(hex('a'), hex('1'), 'web-aaaa', first, 2, 12, [20, 8, 6, 30, 4]),
    roundBatch(hex('b'), hex('2'), 'web-aaaa', first, 1, 0, [40, 8, 6, 20, 4], 1),
    roundBatch(hex('c'), hex('3'), 'web-bbbb', second, 1, 0, [30, 8, 6, 20, 4]),
  ];
  for (const b of batches) {
    const r = await fetch(`${collector.url}/api/events`, { method: 'POST', body: JSON.stringify(b), headers: { 'Content-Type': 'application/json' } });
    if (!r.ok) throw new Error(`seeding the collector: ${r.status} ${await r.text()}`);
  }
  for (const [name, viewport] of [['phone', { width: 390, height: 844 }], ['laptop', { width: 1280, height: 800 }]]) {
    // The test's own probes run as page scripts, which the page's policy would refuse.
    const context = await browser.newContext({ viewport, deviceScaleFactor: name === 'phone' ? 3 : 1, bypassCSP: true });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    await page.goto(`${collector.url}/`);
    await page.waitForFunction(() => window.ringsmithPage && ringsmithPage.loads > 0, null, { timeout: 20000 });
    const steps = (side) => page.evaluate((s) => Object.fromEntries([...document.querySelectorAll(
      `section[data-side=${s}] tr[data-step]`)].map((r) => [r.dataset.step, [r.querySelector('.count').textContent,
                                                                          r.querySelector('.drop').textContent]])), side);
    let a = await steps('A');
    check(a['round started'][0] === '4' && a['rounds complete'] === undefined && a['round complete'][0] === '3' &&
          a['pouring complete'][0] === '3' && a['pouring complete'][1] === '1 (25 %)',
          `${name}: the page shows the funnel of the known rounds, with the drop: ${JSON.stringify(a)}`);
    const times = await page.evaluate(() => [...document.querySelectorAll('section[data-side=A] svg.times g[data-level]')]
      .map((g) => g.querySelectorAll('text')[1].textContent));
    check(times.length === 5 && times[0] === 'median 25 s, n 4', `${name}: each stage's time as a distribution: ${times.join('; ')}`);
    const installs = await page.evaluate(() => [...document.querySelectorAll('section[data-side=A] svg.installs g')]
      .map((g) => `${g.dataset.rounds}:${g.dataset.installs}`).join(' '));
    check(installs === '0:1 1:1 2:1', `${name}: rounds completed per install: ${installs}`);

    // A filter, then two designer files side by side.
    await page.selectOption('#filterA [name=config]', second);
    await page.waitForFunction(() => ringsmithPage.loads > 1);
    a = await steps('A');
    check(a['round started'][0] === '1', `${name}: filtered to one designer file: ${a['round started'][0]} round`);
    await page.check('#compare');
    await page.waitForFunction(() => ringsmithPage.loads > 2);
    await page.selectOption('#filterB [name=config]', first);
    await page.waitForFunction(() => ringsmithPage.loads > 3);
    a = await steps('A');
    const b = await steps('B');
    const layout = await page.evaluate(() => {
      const [x, y] = [...document.querySelectorAll('section.side')].map((s) => s.getBoundingClientRect());
      return { sideBySide: Math.abs(x.top - y.top) < 2 && x.right <= y.left, width: document.documentElement.scrollWidth };
    });
    check(a['round started'][0] === '1' && b['round started'][0] === '3' && b['pouring complete'][1] === '1 (33 %)',
          `${name}: two designer files compared: A ${a['round started'][0]} rounds, B ${b['round started'][0]}`);
    check(layout.width <= viewport.width && layout.sideBySide === (name === 'laptop'),
          `${name}: ${layout.sideBySide ? 'side by side' : 'one above the other'}, nothing wider than the screen (${layout.width} px)`);
    const address = new URL(page.url()).search;
    check(address.includes(`config=${second}`) && address.includes(`b_config=${first}`) && address.includes('compare'),
          `${name}: the comparison is a link to share: ${address}`);
    if (shots) await page.screenshot({ path: path.join(shots, `designers-${name}.png`), fullPage: true });
    check(errors.length === 0, `${name}: no page errors${errors.length ? ': ' + errors.join('; ') : ''}`);
    await context.close();
  }
}

const site = await startServer(root);
const collectors = [];
const browser = await chromium.launch({ executablePath, headless: true, args: sandboxArgs });
try {
  const game = await startCollector(path.join(work, 'game.sqlite'));
  collectors.push(game);
  await roundTest(browser, site, game);
  await closingTest(browser, site, game);
  const known = await startCollector(path.join(work, 'known.sqlite'));
  collectors.push(known);
  await designersPageTest(browser, known);
} catch (e) {
  check(false, `the analytics test ran to its end: ${e.message}`);
} finally {
  await browser.close();
  await site.stop();
  for (const c of collectors) await c.stop();
  fs.rmSync(work, { recursive: true, force: true });
}
finish('analytics test');
