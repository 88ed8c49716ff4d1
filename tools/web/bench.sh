#!/usr/bin/env bash
# ./run bench web: builds the page, serves it as ./run web does, and measures it
# with Lighthouse (default mobile settings), the first frame's time in Chromium and
# the game's time a frame, by stage, with the CPU slowed 4x (--game-only: that alone),
# each beside a baseline page of the game's size built here (baseline/).
# ./run bench tick [RUNS] [SEED]: each stage's world tick in the page beside
# bench_round's cold tick (tick.mjs); ./run builds bench_round first.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/web/web.sh build
for d in tools/web tools/web/lighthouse; do
    [ -d "$d/node_modules" ] || (cd "$d" && npm ci --no-audit --no-fund --silent)
done
export NODE_PATH=/usr/share/nodejs
if [ "${1:-}" = --tick ]; then
    exec node tools/web/tick.mjs --root build-web --native build/release/bench_round \
        --chromium "$(command -v chromium)" --runs "${2:-3}" --seed "${3:-1}"
fi
node tools/web/baseline/build.mjs build-web build-web-baseline
exec node tools/web/bench.mjs --root build-web --baseline build-web-baseline --chromium "$(command -v chromium)" "$@"
