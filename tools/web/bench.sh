#!/usr/bin/env bash
# ./run bench web: builds the page, serves it as ./run web does, and measures it
# with Lighthouse (default mobile settings), the first frame's time in Chromium and
# the game's time a frame, by stage, with the CPU slowed 4x (--game-only: that alone).
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/web/web.sh build
for d in tools/web tools/web/lighthouse; do
    [ -d "$d/node_modules" ] || (cd "$d" && npm ci --no-audit --no-fund --silent)
done
exec node tools/web/bench.mjs --root build-web --chromium "$(command -v chromium)" "$@"
