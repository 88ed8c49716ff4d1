// ./run bench tick: each stage's world tick in the browser beside the native
// cold tick, for the same seed, rounds and designer file. In turn, run after
// run: the page autoplays the rounds in headless Chromium at the CPU's own
// speed (?autoplay&bench=tick: the tick timed apart from the drawing, the
// sounds made before the first frame as natively), then bench_round plays them
// cold (--cold-ticks: a cache sweep and a short pause before each frame, as a
// browser's frame runs among other work). Prints per stage the browser's and
// the native p50 and p99 (medians over the runs) and their ratios, the goal
// being at most 1.5x. Both are wall-clock times, as the page has no other clock;
// the native CPU-time p99 is printed beside to show what preemption added.
// Native and wasm Bullet part ways after a while (other floating-point paths),
// so the rounds are the same play, not the same frames: the frame counts say
// how alike.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { arg, sandboxArgs } from './cli.mjs';
import { autoplayFrames, byStage, median, percentile } from './frames.mjs';

const root = path.resolve(arg('--root', 'build-web'));
const native = path.resolve(arg('--native', 'build/release/bench_round'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const runs = Number(arg('--runs', '3'));
const seed = Number(arg('--seed', '1'));
const rounds = Number(arg('--rounds', '1'));
const goal = 1.5;
// The native bench's 540 x 960 screen: 360 x 640 CSS pixels at 1.5 device pixels each.
const viewport = { width: 360, height: 640 };
const deviceScaleFactor = 1.5;

async function browserTicks(browser, url) {
  const f = await autoplayFrames(browser, url, { query: `=tick&seed=${seed}`, rounds, viewport, deviceScaleFactor });
  const ticks = f.times.map((ms, i) => ms - f.draws[i]);
  const stages = byStage(ticks, f.stages);
  stages.delete('scene load');
  const out = {};
  for (const [name, ms] of stages)
    out[name] = { frames: ms.length, p50: percentile(ms, 0.5), p99: percentile(ms, 0.99) };
  return { stages: out, isolated: f.isolated, timerStepUs: f.timerStepUs, screen: f.screen };
}

function nativeTicks() {
  const text = execFileSync(native, [String(rounds), String(seed), '--cold-ticks'], { encoding: 'utf8' });
  return JSON.parse(text.trim().split('\n').pop()).stages;
}

const f3 = (x) => (Number.isFinite(x) ? x.toFixed(3) : '-');
const server = await startServer(root);
const browser = await chromium.launch({ executablePath, headless: true, args: ['--enable-unsafe-swiftshader', ...sandboxArgs] });
const browserRuns = [], nativeRuns = [];
try {
  console.log(`tick: seed ${seed}, ${rounds} round(s), ${runs} runs, browser (1x CPU) and native cold in turn`);
  for (let i = 0; i < runs; ++i) {
    const b = await browserTicks(browser, server.url);
    const n = nativeTicks();
    browserRuns.push(b.stages);
    nativeRuns.push(n);
    if (i === 0) {
      console.log(`  page: cross-origin isolated ${b.isolated}, timer step ${b.timerStepUs.toFixed(1)} us, ` +
                  `screen ${b.screen.width} x ${b.screen.height} at draw scale ${b.screen.scale.toFixed(2)}`);
      if (!b.isolated) console.log('  (the page is not cross-origin isolated: its timer is coarse)');
    }
    console.log(`  run ${i + 1}: ` + Object.entries(b.stages).filter(([s]) => n[s])
      .map(([s, t]) => `${s} ${f3(t.p50)}/${f3(t.p99)} vs ${f3(n[s].p50)}/${f3(n[s].p99)} ms (${t.frames}/${n[s].frames} frames)`)
      .join(', '));
  }
} finally {
  await browser.close();
  await server.stop();
}

const stages = Object.keys(browserRuns[0]).filter((s) => nativeRuns.every((n) => n[s]) && browserRuns.every((b) => b[s]));
const m = (list, s, k) => median(list.map((r) => r[s][k]));
console.log(`world tick by stage, ms, median of ${runs} runs (browser: no drawing; native: cold, wall clock)`);
console.log(`  ${'stage'.padEnd(10)} ${'browser p50'.padStart(11)} ${'p99'.padStart(7)}  ${'native p50'.padStart(10)} ` +
            `${'p99'.padStart(7)} ${'(cpu p99)'.padStart(9)}  ${'p50 ratio'.padStart(9)} ${'p99 ratio'.padStart(9)}  goal <= ${goal}x`);
let missed = 0;
for (const s of stages) {
  const b50 = m(browserRuns, s, 'p50'), b99 = m(browserRuns, s, 'p99');
  const n50 = m(nativeRuns, s, 'p50'), n99 = m(nativeRuns, s, 'p99'), c99 = m(nativeRuns, s, 'cpuP99');
  const r50 = b50 / n50, r99 = b99 / n99;
  const met = r50 <= goal && r99 <= goal;
  if (!met) ++missed;
  console.log(`  ${s.padEnd(10)} ${f3(b50).padStart(11)} ${f3(b99).padStart(7)}  ${f3(n50).padStart(10)} ${f3(n99).padStart(7)} ` +
              `${('(' + f3(c99) + ')').padStart(9)}  ${(r50.toFixed(2) + 'x').padStart(9)} ${(r99.toFixed(2) + 'x').padStart(9)}  ` +
              `${met ? 'met' : 'MISSED'}`);
}
console.log(`  ${stages.length - missed} of ${stages.length} stages within ${goal}x`);
