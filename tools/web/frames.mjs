// What the benchmarks read of an autoplayed round in the page (?autoplay&bench):
// the game's time of each frame, the drawing's part of it and the stage it
// began in, one 1/60 s step a frame, so a slow frame makes the round longer
// than real time rather than stepping several times.
export const percentile = (xs, p) => {
  const sorted = [...xs].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
};

export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// query: the page's own parameters after autoplay&bench. Resolves once `rounds`
// rounds are over, with the frames and what the page's timer can tell apart.
export async function autoplayFrames(browser, url, { cpuRate = 1, query = '', rounds = 1,
                                                     viewport = { width: 412, height: 823 }, deviceScaleFactor = 1.75 }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  if (cpuRate !== 1) {
    const cdp = await context.newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpuRate });
  }
  await page.goto(`${url}?autoplay&bench${query}`);
  await page.waitForFunction((n) => window.Module && Module.ringsmithRounds >= n, rounds,
                             { timeout: 1800000, polling: 1000 });
  const frames = await page.evaluate(() => {
    // The smallest step performance.now() takes: 100 us unless the page is
    // cross-origin isolated, when Chromium gives 5 us.
    let step = Infinity;
    for (let i = 0, last = performance.now(); i < 100000; ++i) {
      const t = performance.now();
      if (t > last) step = Math.min(step, t - last);
      last = t;
    }
    return { times: Module.ringsmithGameTimes, draws: Module.ringsmithDrawTimes, stages: Module.ringsmithGameStages,
             screen: Module.ringsmithScreen, isolated: window.crossOriginIsolated, timerStepUs: step * 1000 };
  });
  await context.close();
  return frames;
}

// The frames' values by stage, in the order the stages came. As in the native
// bench, the frames that build a scene (the start, the next round's) are
// timed apart from play, under 'scene load'.
export function byStage(values, stages) {
  const out = new Map();
  values.forEach((v, i) => {
    if (!out.has(stages[i])) out.set(stages[i], []);
    out.get(stages[i]).push(v);
  });
  return out;
}
