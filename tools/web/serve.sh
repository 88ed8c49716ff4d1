#!/usr/bin/env bash
# serve.sh DIR ADDR PORT: serves the built page (serve.mjs says how), installing
# its server's npm packages first when they are missing. The service worker
# keeps the copy that plays offline.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# = 3 ] || { echo "usage: serve.sh DIR ADDR PORT" >&2; exit 2; }
if [ ! -f "$here/node_modules/sirv/package.json" ]; then
    echo "web: installing the static server (sirv)"
    (cd "$here" && npm ci --no-audit --no-fund --silent)
fi
exec node "$here/serve.mjs" "$1" "$2" "$3"
