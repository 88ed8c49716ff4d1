#!/usr/bin/env bash
# serve.sh DIR ADDR PORT: serves the built page with sirv (npm), which sends the
# .br and .gz files made at build time with their Content-Encoding and
# Vary: Accept-Encoding, and an ETag with max-age=0, so a browser always asks
# whether a file changed (the names carry no version) and gets 304 when not.
# The service worker keeps the copy that plays offline.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# = 3 ] || { echo "usage: serve.sh DIR ADDR PORT" >&2; exit 2; }
if [ ! -x "$here/node_modules/.bin/sirv" ]; then
    echo "web: installing the static server (sirv-cli)"
    (cd "$here" && npm ci --no-audit --no-fund --silent)
fi
exec "$here/node_modules/.bin/sirv" "$1" --host "$2" --port "$3" --brotli --gzip --etag --maxage 0
