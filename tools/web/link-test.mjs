// Playtest links in the browser build: options from the page address, a
// designer file of the same site only, its messages on the page, and progress
// kept apart from the player's. Run by tools/web/test.sh after browser-test.mjs.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { arg, check, finish, sandboxArgs } from './cli.mjs';
import { gameOrMessage, shownMessage } from './page.mjs';

const root = path.resolve(arg('--root', 'build-web'));
const sceneFile = path.resolve(arg('--scene', 'assets/scene.json'));
const executablePath = arg('--chromium', '/usr/bin/chromium');
const LOAD_TIMEOUT_MS = 120000;

// Designer files for the links, served beside the page under /playtests/.
const playtests = fs.mkdtempSync(path.join(os.tmpdir(), 'ringsmith-links-'));
const shipped = JSON.parse(fs.readFileSync(sceneFile, 'utf8'));
const edited = (edit) => { const j = structuredClone(shipped); edit(j); return JSON.stringify(j); };
fs.writeFileSync(path.join(playtests, 'good.json'), edited((j) => { j.stage2.smokeCount = 12; }));
fs.writeFileSync(path.join(playtests, 'broken.json'), edited((j) => { j.stage2.smokeCount = 99; }));

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.json': 'application/json', '.data': 'application/octet-stream',
};
function serve() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    const inPlaytests = url.pathname.startsWith('/playtests/');
    const dir = inPlaytests ? playtests : root;
    const rel = decodeURIComponent(url.pathname.slice(inPlaytests ? '/playtests/'.length : 1)) || 'index.html';
    const file = path.join(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    // As common static servers do: with a date, a browser may keep a copy for a while.
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                         'Content-Length': fs.statSync(file).size,
                         'Last-Modified': new Date(Date.now() - 86400000).toUTCString() });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Opens a link in a phone-sized context of its own; resolves once the game
// draws or the page shows a message.
async function open(browser, link, storage = {}) {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
  await context.addInitScript((items) => {
    if (sessionStorage.getItem('seeded')) return;
    for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    sessionStorage.setItem('seeded', '1');
  }, storage);
  const page = await context.newPage();
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(link);
  const message = await gameOrMessage(page, 5, LOAD_TIMEOUT_MS);
  const stored = await page.evaluate(() => Object.fromEntries(Object.keys(localStorage).map((k) => [k, localStorage.getItem(k)])));
  return { context, page, message, stored, requests };
}

const server = await serve();
const other = await serve();  // another origin: same host, another port
const base = `http://127.0.0.1:${server.address().port}/`;
const otherOrigin = `http://127.0.0.1:${other.address().port}`;
const browser = await chromium.launch({ executablePath, headless: true, args: sandboxArgs });
try {
  // A designer file from anywhere but this site is refused before it is fetched.
  for (const config of [`${otherOrigin}/playtests/good.json`, `//127.0.0.1:${other.address().port}/playtests/good.json`,
                        'data:application/json,{}']) {
    const r = await open(browser, `${base}?config=${encodeURIComponent(config)}`);
    check(/config must be a file of this site/.test(r.message), `config=${config} is refused: "${r.message}"`);
    check(!r.requests.some((u) => u.startsWith(otherOrigin)), `config=${config} is never fetched`);
    await r.context.close();
  }

  {
    const r = await open(browser, `${base}?config=playtests/broken.json`);
    check(r.message.includes('playtests/broken.json: stage2.smokeCount: 99 is outside its range 4 to 24'),
          `a broken designer file shows its message instead of the game: "${r.message}"`);
    await r.context.close();
  }
  {
    // The designer saves the file again and reloads the link: the new numbers are used.
    fs.writeFileSync(path.join(playtests, 'edited.json'), edited((j) => { j.stage2.smokeCount = 10; }));
    const r = await open(browser, `${base}?config=playtests/edited.json`);
    check(r.message === '', `a good designer file plays${r.message ? ': ' + r.message : ''}`);
    fs.writeFileSync(path.join(playtests, 'edited.json'), edited((j) => { j.stage2.smokeCount = 3; }));
    await r.page.reload();
    const text = await shownMessage(r.page, LOAD_TIMEOUT_MS);
    check(text.includes('stage2.smokeCount: 3 is outside its range 4 to 24'),
          `the file saved again is fetched again, not taken from the browser's cache: "${text}"`);
    await r.context.close();
  }
  {
    const r = await open(browser, `${base}?config=playtests/missing.json`);
    check(r.message.includes('playtests/missing.json could not be fetched'), `a missing one says so: "${r.message}"`);
    await r.context.close();
  }
  {
    const r = await open(browser, `${base}?seed=abc`);
    check(r.message.includes('seed needs a whole number, got "abc"'), `a bad seed says so: "${r.message}"`);
    await r.context.close();
  }

  // A playtest plays on a store of its own: the player's count is neither read nor changed.
  const player = { 'ringsmith.sv': '{"level":5}' };
  for (const link of ['?config=playtests/good.json&seed=3', '?autoplay&seed=3']) {
    const r = await open(browser, base + link, player);
    check(r.message === '', `${link} plays${r.message ? ': ' + r.message : ''}`);
    check(r.stored['ringsmith.sv'] === '{"level":5}' && r.stored['ringsmith-playtest.sv'] === '{"level":0}',
          `${link} keeps its progress apart: ${JSON.stringify(r.stored)}`);
    await r.context.close();
  }
  {
    // The bot plays fast up to drilling with the link's own numbers, then hands over.
    const r = await open(browser, `${base}?config=playtests/good.json&skip-to=drilling`);
    const events = () => r.page.evaluate(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' })
      .split('\n').filter(Boolean).map((l) => JSON.parse(l)));
    const reached = await r.page.waitForFunction(() => FS.readFile('/data/analytics.jsonl', { encoding: 'utf8' })
      .includes('"event":"level_started","level":3'), null, { timeout: LOAD_TIMEOUT_MS, polling: 500 })
      .then(() => true, () => false);
    const seen = (await events()).map((e) => `${e.event} ${e.level || e.round}`);
    check(reached, `skip-to=drilling plays up to drilling: ${seen.join(', ')}`);
    await r.context.close();
  }
  {
    const r = await open(browser, `${base}?seed=3`, player);
    check(r.message === '' && !('ringsmith-playtest.sv' in r.stored) && r.stored['ringsmith.sv'] === '{"level":5}',
          `a link with only a seed is the player's own round: ${JSON.stringify(r.stored)}`);
    await r.context.close();
  }
} catch (e) {
  check(false, `the link test ran to its end: ${e.message}`);
} finally {
  await browser.close();
  server.close();
  other.close();
  fs.rmSync(playtests, { recursive: true, force: true });
}
finish('link test');
