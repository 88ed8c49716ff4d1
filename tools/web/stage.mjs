// Puts the page's own files into the build folder beside game.js/.wasm/.data:
// index.html with the raw sizes of the big files (for the loading bar), and the
// service worker, both stamped with the build's id (a hash of everything the page
// loads), so a new build gets a new cache and replaces the old one; the worker
// also gets the hash of each file it keeps.
//   node stage.mjs SOURCE_DIR BUILD_DIR
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const [source, out] = process.argv.slice(2).map((p) => path.resolve(p));
const big = ['game.wasm', 'game.bin'];
const plain = ['manifest.webmanifest'];

fs.mkdirSync(path.join(out, 'icons'), { recursive: true });
for (const f of plain) fs.copyFileSync(path.join(source, f), path.join(out, f));
for (const f of fs.readdirSync(path.join(source, 'icons')))
  fs.copyFileSync(path.join(source, 'icons', f), path.join(out, 'icons', f));

const hash = crypto.createHash('sha256');
for (const f of ['game.js', ...big]) hash.update(fs.readFileSync(path.join(out, f)));
for (const f of ['index.html', 'sw.js', ...plain]) hash.update(fs.readFileSync(path.join(source, f)));
for (const f of fs.readdirSync(path.join(source, 'icons')).sort()) hash.update(fs.readFileSync(path.join(source, 'icons', f)));
const build = hash.digest('hex').slice(0, 16);

const sizes = Object.fromEntries(big.map((f) => [f, fs.statSync(path.join(out, f)).size]));
// The collector the page sends its analytics to, a build option; a link's ?analytics= wins over it.
const analytics = process.env.RINGSMITH_ANALYTICS_URL || '';
if (!/^(https?:\/\/[A-Za-z0-9.:\[\]_~-]+(\/[A-Za-z0-9._~\/-]*)?)?$/.test(analytics)) {
  console.error(`web: RINGSMITH_ANALYTICS_URL must be http[s]://HOST[:PORT][/PATH], got "${analytics}"`);
  process.exit(2);
}
const page = fs.readFileSync(path.join(source, 'index.html'), 'utf8')
  .replaceAll('@BUILD@', build).replace('@SIZES@', JSON.stringify(sizes)).replace('@ANALYTICS_URL@', analytics);
fs.writeFileSync(path.join(out, 'index.html'), page);
// What the service worker checks its kept copies against: the files as served.
const sha = (f) => crypto.createHash('sha256').update(fs.readFileSync(path.join(out, f))).digest('hex');
const hashes = { './': sha('index.html') };
for (const f of ['game.js', ...big, ...plain, 'icons/icon-192.webp']) hashes[f] = sha(f);
fs.writeFileSync(path.join(out, 'sw.js'), fs.readFileSync(path.join(source, 'sw.js'), 'utf8')
  .replaceAll('@BUILD@', build).replace('@HASHES@', JSON.stringify(hashes)));
console.log(`web: build ${build}`);
