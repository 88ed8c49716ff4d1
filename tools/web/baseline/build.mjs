// Builds the baseline page into OUT: padding as big as the game's wasm, raw
// and over the wire (incompressible bytes for its compressed size, a
// repeating run for the rest), baseline.c compiled with emcc, the page, and
// the compressed copies the server sends.
//   node build.mjs GAME_DIR OUT
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const [gameDir, out] = process.argv.slice(2).map((p) => path.resolve(p));
const wasm = fs.readFileSync(path.join(gameDir, 'game.wasm'));
const raw = wasm.length;
const wire = zlib.brotliCompressSync(wasm).length;
fs.mkdirSync(out, { recursive: true });
// A fixed seed: the same page every run.
const noise = Buffer.alloc(wire);
for (let at = 0, i = 0; at < wire; ++i) {
  const block = crypto.createHash('sha512').update(`ringsmith-baseline-${i}`).digest();
  at += block.copy(noise, at);
}
const run = Buffer.alloc(Math.max(0, raw - wire), 'baseline ');
const padding = Buffer.concat([noise, run]);
const header = path.join(out, 'padding.h');
let text = `static const unsigned char kPadding[${padding.length}] = {`;
for (let i = 0; i < padding.length; ++i) text += (i % 32 ? ',' : ',\n') + padding[i];
fs.writeFileSync(header, text.replace('{,', '{') + '\n};\n');
execFileSync('emcc', ['-O3', path.join(here, 'baseline.c'), '-I', out, '-o', path.join(out, 'baseline.js'),
                      '-sMIN_WEBGL_VERSION=2', '-sMAX_WEBGL_VERSION=2', '-sENVIRONMENT=web'],
             { stdio: 'inherit', env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
fs.rmSync(header);
fs.copyFileSync(path.join(here, 'index.html'), path.join(out, 'index.html'));
execFileSync('node', [path.join(here, '..', 'compress.mjs'), out], { stdio: 'inherit' });
const size = (f) => fs.statSync(path.join(out, f)).size;
console.log(`baseline: wasm ${size('baseline.wasm')} bytes (game ${raw}), ` +
            `${size('baseline.wasm.br')} brotli (game ${wire})`);
