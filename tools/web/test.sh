#!/usr/bin/env bash
# The browser test of ./run test: builds the page if needed, then drives it in
# Debian's headless Chromium as a phone (390 x 844 CSS pixels at ratio 3, touch),
# and in Debian's Firefox ESR in a window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD

tools/web/web.sh build

if [ ! -f tools/web/node_modules/playwright-core/package.json ] || [ ! -f tools/web/node_modules/puppeteer-core/package.json ]; then
    echo "web test: installing playwright-core and puppeteer-core"
    (cd tools/web && npm ci --no-audit --no-fund --silent)
fi
chromium=$(command -v chromium || true)
[ -n "$chromium" ] || { echo "web test: chromium is missing (tools/web/setup.sh installs it)" >&2; exit 1; }
node tools/web/browser-test.mjs --root "$ROOT/build-web" --chromium "$chromium"
firefox=$(command -v firefox-esr || true)
[ -n "$firefox" ] || { echo "web test: firefox-esr is missing (tools/web/setup.sh installs it)" >&2; exit 1; }
# Headless Firefox offers no WebGL 2 here: it gets a window on a virtual display.
if [ -n "${DISPLAY:-}" ]; then
    node tools/web/firefox-test.mjs --root "$ROOT/build-web" --firefox "$firefox"
else
    xvfb-run -a -s '-screen 0 1280x1024x24' node tools/web/firefox-test.mjs --root "$ROOT/build-web" --firefox "$firefox"
fi
# Playtest links: options from the page address, designer files, stores kept apart.
node tools/web/link-test.mjs --root "$ROOT/build-web" --scene "$ROOT/assets/scene.json" --chromium "$chromium"
# Analytics against the real collector (the native build's, which ./run test has built).
collector=$ROOT/build/release/collector/ringsmith-collector
[ -x "$collector" ] || cmake --build --preset release --target ringsmith-collector
exec node tools/web/analytics-test.mjs --root "$ROOT/build-web" --collector "$collector" --chromium "$chromium"
