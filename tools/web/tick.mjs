// ./run bench tick: each stage's world tick in the browser beside the native
// cold tick, for the same seed, rounds and designer file, and again with the
// gem to free (the file's TEST_level_3 switched on, the page given it with
// ?config=). In turn, run after run: the page autoplays the rounds in headless
// Chromium at the CPU's own speed (?autoplay&bench=tick: the tick timed apart
// from the drawing, the sounds made before the first frame as natively), then
// bench_round plays them cold (--cold-ticks: a cache sweep and a short pause
// before each frame, as a browser's frame runs among other work). Prints per
// stage the browser's and the native p50 and p99 (medians over the runs) and
// their ratios, the goal being at most 1.5x. Both are wall-clock times, as the
// page has no other clock; the native CPU-time p99 is printed beside to show
// what preemption added, and the machine's load before and after.
// Native and wasm Bullet part ways after a while (other floating-point paths),
// so the rounds are the same play, not the same frames: the frame counts say
// how alike.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';
import { arg, sandboxArgs } from './cli.mjs';
import { autoplayFrames, byStage, median, percentile } from './frames.mjs';

const root = path.resolve(arg('--root', 'build-web'));
const native = path.resolve(arg('--native', 'build/release/bench_round'));
const designerFile = path.resolve(arg('--designer', 'assets/scene.json'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const runs = Number(arg('--runs', '3'));
const seed = Number(arg('--seed', '1'));
const rounds = Number(arg('--rounds', '1'));
const goal = 1.5;
// The native bench's 540 x 960 screen: 360 x 640 CSS pixels at 1.5 device pixels each.
const viewport = { width: 360, height: 640 };
const deviceScaleFactor = 1.5;
const freeingFile = 'tick-freeing.json';
const files = [
  { label: 'as the designer file has it', freeing: false, query: '' },
  { label: 'with the gem to free', freeing: true, query: `&config=${freeingFile}` },
];

// The built page and, beside it, the designer file with the gem to free: a copy, so the build stays as it was.
function servedCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'ringsmith-tick-'));
  fs.cpSync(root, dir, { recursive: true });
  const scene = JSON.parse(fs.readFileSync(designerFile, 'utf8'));
  scene.director.TEST_level_3 = true;
  fs.writeFileSync(path.join(dir, freeingFile), JSON.stringify(scene));
  return dir;
}

async function browserTicks(browser, url, query) {
  const f = await autoplayFrames(browser, url, { query: `=tick&seed=${seed}${query}`, rounds, viewport, deviceScaleFactor });
  const stages = byStage(f.times.map((ms, i) => ms - f.draws[i]), f.stages);
  stages.delete('scene load');
  const out = {};
  for (const [name, ms] of stages)
    out[name] = { frames: ms.length, p50: percentile(ms, 0.5), p99: percentile(ms, 0.99) };
  return { stages: out, isolated: f.isolated, timerStepUs: f.timerStepUs, screen: f.screen };
}

// Both designer files' cold rounds, as bench_round prints them.
function nativeTicks() {
  const text = execFileSync(native, [String(rounds), String(seed), '--cold-ticks'], { encoding: 'utf8' });
  const lines = text.trim().split('\n').map((l) => JSON.parse(l));
  return files.map((f) => lines.find((l) => l.freeing === f.freeing).stages);
}

const f3 = (x) => (Number.isFinite(x) ? x.toFixed(3) : '-');
const load = () => `load average ${os.loadavg()[0].toFixed(1)} on ${os.cpus().length} cores`;
const dir = servedCopy();
const server = await startServer(dir);
const browser = await chromium.launch({ executablePath, headless: true, args: ['--enable-unsafe-swiftshader', ...sandboxArgs] });
const browserRuns = files.map(() => []), nativeRuns = files.map(() => []);
try {
  console.log(`tick: seed ${seed}, ${rounds} round(s) a run, ${runs} runs, browser (1x CPU) and native cold in turn; ${load()}`);
  for (let i = 0; i < runs; ++i) {
    for (const [k, file] of files.entries()) {
      const b = await browserTicks(browser, server.url, file.query);
      browserRuns[k].push(b.stages);
      if (i === 0 && k === 0) {
        console.log(`  page: cross-origin isolated ${b.isolated}, timer step ${b.timerStepUs.toFixed(1)} us, ` +
                    `drawing ${b.screen.width} x ${b.screen.height} at draw scale ${b.screen.scale.toFixed(2)}`);
        if (!b.isolated) console.log('  (the page is not cross-origin isolated: its timer is coarse)');
      }
    }
    const n = nativeTicks();
    for (const [k, file] of files.entries()) {
      nativeRuns[k].push(n[k]);
      const b = browserRuns[k][i];
      console.log(`  run ${i + 1}, ${file.label}: ` + Object.entries(b).filter(([s]) => n[k][s])
        .map(([s, t]) => `${s} ${f3(t.p50)}/${f3(t.p99)} vs ${f3(n[k][s].p50)}/${f3(n[k][s].p99)} ms (${t.frames}/${n[k][s].frames} frames)`)
        .join(', '));
    }
  }
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}

let missed = 0, all = 0;
for (const [k, file] of files.entries()) {
  const b = browserRuns[k], n = nativeRuns[k];
  const stages = Object.keys(b[0]).filter((s) => n.every((r) => r[s]) && b.every((r) => r[s]));
  const m = (list, s, key) => median(list.map((r) => r[s][key]));
  console.log(`world tick by stage, ${file.label}, ms, median of ${runs} runs (browser: no drawing; native: cold, wall clock)`);
  console.log(`  ${'stage'.padEnd(10)} ${'browser p50'.padStart(11)} ${'p99'.padStart(7)}  ${'native p50'.padStart(10)} ` +
              `${'p99'.padStart(7)} ${'(cpu p99)'.padStart(9)}  ${'p50 ratio'.padStart(9)} ${'p99 ratio'.padStart(9)}  goal <= ${goal}x`);
  for (const s of stages) {
    const b50 = m(b, s, 'p50'), b99 = m(b, s, 'p99');
    const n50 = m(n, s, 'p50'), n99 = m(n, s, 'p99'), c99 = m(n, s, 'cpuP99');
    const r50 = b50 / n50, r99 = b99 / n99;
    const met = r50 <= goal && r99 <= goal;
    ++all;
    if (!met) ++missed;
    console.log(`  ${s.padEnd(10)} ${f3(b50).padStart(11)} ${f3(b99).padStart(7)}  ${f3(n50).padStart(10)} ${f3(n99).padStart(7)} ` +
                `${('(' + f3(c99) + ')').padStart(9)}  ${(r50.toFixed(2) + 'x').padStart(9)} ${(r99.toFixed(2) + 'x').padStart(9)}  ` +
                `${met ? 'met' : 'MISSED'}`);
  }
}
console.log(`  ${all - missed} of ${all} within ${goal}x at p50 and p99; ${load()}`);
