// Measures the served page: Lighthouse's four scores, what a first visit
// transfers, LCP and total blocking time (its default mobile settings: a slow
// 4G link and a 4x slower CPU, simulated) with Chromium compositing in software
// and on its software GPU, then the time from navigation to the game's first
// drawn frame in headless Chromium, first visit and offline start, and the
// game's own time per frame (its tick and its drawing), in all and by stage,
// over an autoplayed round with the CPU slowed 4x as Lighthouse assumes of a phone.
// With --baseline DIR, a page of the game's size that only clears its canvas
// (baseline/) is measured in turn with the game, and each figure set beside it.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { arg, sandboxArgs } from './cli.mjs';
import { autoplayFrames, byStage as splitByStage, median, percentile } from './frames.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(arg('--root', 'build-web'));
// The ceiling: a page of the game's wasm size that clears a WebGL2 canvas each
// frame (baseline/), measured in turn with the game.
const baselineRoot = arg('--baseline', '') ? path.resolve(arg('--baseline', '')) : '';
const executablePath = arg('--chromium', '/usr/bin/chromium');
const runs = Number(arg('--runs', '3'));
// `--game-only` skips Lighthouse and the first-frame runs: the frame times alone.
const gameOnly = process.argv.includes('--game-only');
const browserFlags = ['--enable-unsafe-swiftshader', ...sandboxArgs];

// Without a GPU, Chromium composites in software and reads every WebGL frame
// back on the page's main thread, so each frame counts there as the drawing's
// whole cost. A phone composites on its GPU; Chromium does so too on its
// software GPU with these flags. Both are measured: the first is this machine's
// default, the second the pipeline a phone runs.
const pipelines = [
  { label: 'software compositing (no GPU, read back on the main thread)', flags: [] },
  { label: 'GPU compositing on SwiftShader (as on a phone)',
    flags: ['--ignore-gpu-blocklist', '--use-angle=swiftshader', '--enable-gpu-rasterization'] },
];

function lighthouse(url, flags) {
  const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'ringsmith-lh-')), 'report.json');
  execFileSync(path.join(here, 'lighthouse/node_modules/.bin/lighthouse'), [
    url, '--output=json', `--output-path=${out}`, '--quiet',
    `--chrome-flags=--headless=new ${[...browserFlags, ...flags].join(' ')}`,
  ], { env: { ...process.env, CHROME_PATH: executablePath }, stdio: ['ignore', 'ignore', 'inherit'] });
  const report = JSON.parse(fs.readFileSync(out, 'utf8'));
  fs.rmSync(path.dirname(out), { recursive: true });
  return report;
}

async function firstFrame(browser, url, withOffline = true) {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const read = async () => {
    await page.waitForFunction(() => window.Module && Module.ringsmithFirstFrameMs > 0, null, { timeout: 60000 });
    return page.evaluate(() => Module.ringsmithFirstFrameMs);
  };
  await page.goto(url);
  const first = await read();
  if (!withOffline) {
    await context.close();
    return { first };
  }
  // The game's first frame is the page's black; its first frame of play follows once it is built.
  await page.waitForFunction(() => Module.ringsmithReadyMs > 0, null, { timeout: 60000 });
  const played = await page.evaluate(() => Module.ringsmithReadyMs);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await context.setOffline(true);
  await page.reload();
  const offline = await read();
  await context.close();
  return { first, offline, played };
}

// A figure Lighthouse could not measure reads "-".
const ms = (x) => (Number.isFinite(x) ? x.toFixed(0) : '-');

const summary = (scores) => {
  const m = (k) => median(scores.map((s) => s[k]));
  return { performance: m('performance'), accessibility: m('accessibility'), bestPractices: m('bestPractices'),
           seo: m('seo'), transferKB: m('transferKB'), lcpMs: m('lcpMs'), tbtMs: m('tbtMs') };
};

function lighthouseRun(url, flags) {
  // Lighthouse now and then fails to record a trace (NO_NAVSTART): that run is made again.
  let r;
  for (let attempt = 1; !r; ++attempt) {
    try {
      r = lighthouse(url, flags);
    } catch (e) {
      if (attempt === 3) throw e;
      console.log(`    (lighthouse failed, run again: ${e.message.split('\n')[0]})`);
    }
  }
  const c = r.categories, a = r.audits;
  return {
    performance: c.performance.score, accessibility: c.accessibility.score,
    bestPractices: c['best-practices'].score, seo: c.seo.score,
    transferKB: a['total-byte-weight'].numericValue / 1000,
    lcpMs: a['largest-contentful-paint'].numericValue, tbtMs: a['total-blocking-time'].numericValue,
    mainThread: (a['mainthread-work-breakdown'].details?.items || [])
      .map((x) => `${x.groupLabel} ${Math.round(x.duration)} ms`).join(', '),
    longTasks: (a['long-tasks'].details?.items || []).slice(0, 5)
      .map((x) => `${Math.round(x.duration)} ms at ${Math.round(x.startTime)}`).join(', '),
  };
}

const server = await startServer(root);
const baseline = baselineRoot ? await startServer(baselineRoot) : null;
try {
  for (const pipeline of gameOnly ? [] : pipelines) {
    console.log(`lighthouse, ${pipeline.label}:`);
    const scores = [], baseScores = [];
    // In turn, so that the machine's load of the moment falls on both alike.
    for (let i = 0; i < runs; ++i) {
      const s = lighthouseRun(server.url, pipeline.flags);
      scores.push(s);
      console.log(`  run ${i + 1}: performance ${s.performance} accessibility ${s.accessibility} ` +
                  `best-practices ${s.bestPractices} seo ${s.seo} transfer ${s.transferKB.toFixed(0)} KB ` +
                  `LCP ${s.lcpMs.toFixed(0)} ms TBT ${s.tbtMs.toFixed(0)} ms`);
      console.log(`    main thread (4x slower CPU): ${s.mainThread}`);
      console.log(`    longest tasks: ${s.longTasks}`);
      if (baseline) {
        const b = lighthouseRun(baseline.url, pipeline.flags);
        baseScores.push(b);
        console.log(`    baseline: performance ${b.performance} transfer ${ms(b.transferKB)} KB ` +
                    `LCP ${ms(b.lcpMs)} ms TBT ${ms(b.tbtMs)} ms; longest tasks: ${b.longTasks}`);
      }
    }
    const g = summary(scores);
    console.log(`  median: performance ${g.performance} accessibility ${g.accessibility} ` +
                `best-practices ${g.bestPractices} seo ${g.seo}`);
    console.log(`  transfer ${g.transferKB.toFixed(0)} KB (goal <= 450)  LCP ${g.lcpMs.toFixed(0)} ms  TBT ${g.tbtMs.toFixed(0)} ms`);
    if (baseline) {
      const b = summary(baseScores);
      const tbtGoal = Math.max(1.5 * b.tbtMs, b.tbtMs + 150);
      console.log(`  against the baseline page: performance ${g.performance} vs ${b.performance} ` +
                  `(${(g.performance - b.performance).toFixed(2)}, goal >= -0.05); ` +
                  `TBT ${g.tbtMs.toFixed(0)} vs ${b.tbtMs.toFixed(0)} ms ` +
                  `(${b.tbtMs > 0 ? (g.tbtMs / b.tbtMs).toFixed(2) + 'x' : '-'}, goal <= ${tbtGoal.toFixed(0)} ms)`);
    }
  }

  const browser = await chromium.launch({ executablePath, headless: true, args: browserFlags });
  const firstFrames = [], baseFirstFrames = [];
  if (!gameOnly) {
    for (let i = 0; i < runs; ++i) {
      firstFrames.push(await firstFrame(browser, server.url));
      if (baseline) baseFirstFrames.push(await firstFrame(browser, baseline.url, false));
    }
  }
  // With the CPU slowed 4x as Lighthouse assumes of a phone.
  const { times, stages } = await autoplayFrames(browser, server.url, { cpuRate: 4 });
  await browser.close();
  const byStage = splitByStage(times, stages);
  const loads = byStage.get('scene load') || [];
  byStage.delete('scene load');
  const game = times.filter((_, i) => stages[i] !== 'scene load');
  console.log(`game p99 ${percentile(game, 0.99).toFixed(1)} ms (goal < 8; median ${percentile(game, 0.5).toFixed(1)} ms, ` +
              `most ${Math.max(...game).toFixed(1)} ms) a frame of 1/60 s of game, drawing included, over ${game.length} ` +
              `frames of an autoplayed round, CPU 4x slower`);
  console.log(`  scene loads: ${loads.map((ms) => `${ms.toFixed(1)} ms`).join(', ')}`);
  for (const [stage, ms] of byStage) {
    console.log(`  ${stage.padEnd(14)} p99 ${percentile(ms, 0.99).toFixed(1)} ms  median ${percentile(ms, 0.5).toFixed(1)} ms  ` +
                `most ${Math.max(...ms).toFixed(1)} ms  over ${ms.length} frames`);
  }
  if (!gameOnly) {
    const first = median(firstFrames.map((t) => t.first));
    console.log(`first frame ${first.toFixed(0)} ms after navigation ` +
                `(offline start ${median(firstFrames.map((t) => t.offline)).toFixed(0)} ms), median of ${runs}; ` +
                `first frame of play ${median(firstFrames.map((t) => t.played)).toFixed(0)} ms`);
    if (baseline) {
      const base = median(baseFirstFrames.map((t) => t.first));
      console.log(`  baseline page ${base.toFixed(0)} ms: ${(first / base).toFixed(2)}x (goal <= 1.3)`);
    }
  }
} finally {
  await server.stop();
  if (baseline) await baseline.stop();
}
