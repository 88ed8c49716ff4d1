// Writes NAME.br (brotli, best) and NAME.gz (gzip -9) beside each text or binary
// file of the page, so the static server can send them as they are, with their
// Content-Encoding, and never compresses while serving. Images are left alone.
//   node compress.mjs DIR
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const dir = path.resolve(process.argv[2] || 'build-web');
const compressible = new Set(['.html', '.js', '.wasm', '.bin', '.json', '.webmanifest', '.css', '.svg']);

for (const name of fs.readdirSync(dir)) {
  const file = path.join(dir, name);
  if (/\.(br|gz)$/.test(name)) {
    // A compressed copy of a file that is gone would still be served.
    if (!fs.existsSync(file.replace(/\.(br|gz)$/, ''))) fs.rmSync(file);
    continue;
  }
  if (!compressible.has(path.extname(name)) || !fs.statSync(file).isFile()) continue;
  const raw = fs.readFileSync(file);
  fs.writeFileSync(file + '.br', zlib.brotliCompressSync(raw, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
    },
  }));
  fs.writeFileSync(file + '.gz', zlib.gzipSync(raw, { level: 9 }));
}
