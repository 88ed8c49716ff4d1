// Measures the served page: Lighthouse's four scores, what a first visit
// transfers, LCP and total blocking time (its default mobile settings: a slow
// 4G link and a 4x slower CPU, simulated) with Chromium compositing in software
// and on its software GPU, then the time from navigation to the game's first
// drawn frame in headless Chromium, first visit and offline start, and the
// game's own time per frame (its tick, not the drawing), in all and by stage,
// over an autoplayed round with the CPU slowed 4x as Lighthouse assumes of a phone.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { arg, sandboxArgs } from './cli.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(arg('--root', 'build-web'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const runs = Number(arg('--runs', '3'));
// `--game-only` skips Lighthouse and the first-frame runs: the frame times alone.
const gameOnly = process.argv.includes('--game-only');
const browserFlags = ['--enable-unsafe-swiftshader', ...sandboxArgs];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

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

async function firstFrame(browser, url) {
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
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
  await context.setOffline(true);
  await page.reload();
  const offline = await read();
  await context.close();
  return { first, offline };
}

const percentile = (xs, p) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

async function gameTimes(browser, url) {
  const context = await browser.newContext({
    viewport: { width: 412, height: 823 }, deviceScaleFactor: 1.75, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  // One 1/60 s step a frame: the round takes longer than real time when frames are slow.
  await page.goto(`${url}?autoplay&bench`);
  await page.waitForFunction(() => window.Module && Module.ringsmithRounds >= 1, null,
                             { timeout: 900000, polling: 1000 });
  const frames = await page.evaluate(() => ({ times: Module.ringsmithGameTimes, stages: Module.ringsmithGameStages }));
  await context.close();
  return frames;
}

const server = await startServer(root);
try {
  for (const pipeline of gameOnly ? [] : pipelines) {
    console.log(`lighthouse, ${pipeline.label}:`);
    const scores = [];
    for (let i = 0; i < runs; ++i) {
      const r = lighthouse(server.url, pipeline.flags);
      const c = r.categories, a = r.audits;
      scores.push({
        performance: c.performance.score, accessibility: c.accessibility.score,
        bestPractices: c['best-practices'].score, seo: c.seo.score,
        transferKB: a['total-byte-weight'].numericValue / 1000,
        lcpMs: a['largest-contentful-paint'].numericValue, tbtMs: a['total-blocking-time'].numericValue,
        mainThread: (a['mainthread-work-breakdown'].details?.items || [])
          .map((x) => `${x.groupLabel} ${Math.round(x.duration)} ms`).join(', '),
        longTasks: (a['long-tasks'].details?.items || []).slice(0, 5)
          .map((x) => `${Math.round(x.duration)} ms at ${Math.round(x.startTime)}`).join(', '),
      });
      const s = scores[i];
      console.log(`  run ${i + 1}: performance ${s.performance} accessibility ${s.accessibility} ` +
                  `best-practices ${s.bestPractices} seo ${s.seo} transfer ${s.transferKB.toFixed(0)} KB ` +
                  `LCP ${s.lcpMs.toFixed(0)} ms TBT ${s.tbtMs.toFixed(0)} ms`);
      console.log(`    main thread (4x slower CPU): ${s.mainThread}`);
      console.log(`    longest tasks: ${s.longTasks}`);
    }
    const m = (k) => median(scores.map((s) => s[k]));
    console.log(`  median: performance ${m('performance')} accessibility ${m('accessibility')} ` +
                `best-practices ${m('bestPractices')} seo ${m('seo')}`);
    console.log(`  transfer ${m('transferKB').toFixed(0)} KB  LCP ${m('lcpMs').toFixed(0)} ms  TBT ${m('tbtMs').toFixed(0)} ms`);
  }

  const browser = await chromium.launch({ executablePath, headless: true, args: browserFlags });
  const firstFrames = [];
  if (!gameOnly) for (let i = 0; i < runs; ++i) firstFrames.push(await firstFrame(browser, server.url));
  const { times, stages } = await gameTimes(browser, server.url);
  await browser.close();
  const byStage = new Map();
  times.forEach((ms, i) => {
    if (!byStage.has(stages[i])) byStage.set(stages[i], []);
    byStage.get(stages[i]).push(ms);
  });
  // As in the native bench, the frames that build a scene (the start, the next
  // round's) are timed apart from play.
  const loads = byStage.get('scene load') || [];
  byStage.delete('scene load');
  const game = times.filter((_, i) => stages[i] !== 'scene load');
  console.log(`game p99 ${percentile(game, 0.99).toFixed(1)} ms (median ${percentile(game, 0.5).toFixed(1)} ms, ` +
              `most ${Math.max(...game).toFixed(1)} ms) a frame of 1/60 s of game over ${game.length} frames of an autoplayed round, CPU 4x slower`);
  console.log(`  scene loads: ${loads.map((ms) => `${ms.toFixed(1)} ms`).join(', ')}`);
  for (const [stage, ms] of byStage) {
    console.log(`  ${stage.padEnd(14)} p99 ${percentile(ms, 0.99).toFixed(1)} ms  median ${percentile(ms, 0.5).toFixed(1)} ms  ` +
                `most ${Math.max(...ms).toFixed(1)} ms  over ${ms.length} frames`);
  }
  if (!gameOnly) console.log(`first frame ${median(firstFrames.map((t) => t.first)).toFixed(0)} ms after navigation ` +
              `(offline start ${median(firstFrames.map((t) => t.offline)).toFixed(0)} ms), median of ${runs}`);
} finally {
  await server.stop();
}
