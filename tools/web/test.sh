#!/usr/bin/env bash
# The browser test of ./run test: builds the page if needed, then drives it in
# Debian's headless Chromium as a phone (390 x 844 CSS pixels at ratio 3, touch).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD

tools/web/web.sh build

if [ ! -f tools/web/node_modules/playwright-core/package.json ]; then
    echo "web test: installing playwright-core"
    (cd tools/web && npm ci --no-audit --no-fund --silent)
fi
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "web test: chromium is missing (tools/web/setup.sh installs it)" >&2; exit 1; }
node tools/web/browser-test.mjs --root "$ROOT/build-web" --chromium "$chromium"
# Playtest links: options from the page address, designer files, stores kept apart.
node tools/web/link-test.mjs --root "$ROOT/build-web" --scene "$ROOT/assets/scene.json" --chromium "$chromium"
# Analytics against the real collector (the native build's, which ./run test has built).
collector=$ROOT/build/release/collector/ringsmith-collector
[ -x "$collector" ] || cmake --build --preset release --target ringsmith-collector
exec node tools/web/analytics-test.mjs --root "$ROOT/build-web" --collector "$collector" --chromium "$chromium"
