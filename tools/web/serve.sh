#!/usr/bin/env bash
# serve.sh DIR ADDR PORT: serves the built page with sirv (npm), which sends the
# .br and .gz files made at build time with their Content-Encoding and
# Vary: Accept-Encoding, and an ETag with max-age=0, so a browser always asks
# whether a file changed (the names carry no version) and gets 304 when not.
# The service worker keeps the copy that plays offline. The server is quiet:
# it would clear the screen (and the build's size table) and pick another port
# when this one is taken; a taken port is refused here instead, so the one
# address the caller names is the one served.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# = 3 ] || { echo "usage: serve.sh DIR ADDR PORT" >&2; exit 2; }
if [ ! -x "$here/node_modules/.bin/sirv" ]; then
    echo "web: installing the static server (sirv-cli)"
    (cd "$here" && npm ci --no-audit --no-fund --silent)
fi
node -e '
const [host, port] = process.argv.slice(1);
const s = require("net").createServer();
s.once("error", (e) => { console.error(`web: cannot listen on ${host}:${port} (${e.code})`); process.exit(1); });
s.listen(+port, host, () => s.close());' "$2" "$3"
exec "$here/node_modules/.bin/sirv" "$1" --host "$2" --port "$3" --brotli --gzip --etag --maxage 0 --quiet
