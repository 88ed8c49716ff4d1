// serve.mjs DIR ADDR PORT: serves the built page with sirv (npm), which sends the
// .br and .gz files made at build time with their Content-Encoding and
// Vary: Accept-Encoding, and an ETag with max-age=0, so a browser always asks
// whether a file changed (the names carry no version) and gets 304 when not.
// Every answer says the page is cross-origin isolated (COOP and COEP): only
// then does a browser give it precise timers, and everything it loads is its own.
import http from 'node:http';
import sirv from 'sirv';

const [dir, host, port] = process.argv.slice(2);
if (!dir || !host || !port) {
  console.error('usage: serve.mjs DIR ADDR PORT');
  process.exit(2);
}
const files = sirv(dir, { brotli: true, gzip: true, etag: true, maxAge: 0 });
http.createServer((req, res) => {
  res.setHeader('Cross-Origin-Opener-Policy', 'same-origin');
  res.setHeader('Cross-Origin-Embedder-Policy', 'require-corp');
  files(req, res, () => {
    res.statusCode = 404;
    res.end('Not found');
  });
}).once('error', (e) => {
  // A taken port is refused rather than moved: the address the caller names is the one served.
  console.error(`web: cannot listen on ${host}:${port} (${e.code})`);
  process.exit(1);
}).listen(Number(port), host, () => console.log(`web: serving ${dir} on http://${host}:${port}/`));
