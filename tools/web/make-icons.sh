#!/usr/bin/env bash
# Renders the page's icons from the game itself: the window build plays one round
# with the bot and keeps the frame where the finished ring stands with its gem set,
# then imagemagick cuts the squares phones ask for. It needs a display (Xvfb), so
# the icons are kept in assets/web/icons/ rather than made at every build; run this
# again when the ring's look changes.
set -euo pipefail
cd "$(dirname "$0")/../.."
FRAME=2740  # with --seed 1 at 60 frames a second: the round is won, the gem is in
./run build >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xvfb-run -a -s '-screen 0 1280x2048x24' build/release/ringsmith --autoplay --seed 1 --dt 0.0166667 \
    --data-dir "$work/data" --screen 1080x1920 --screenshot "$work/ring.png" --at-frame $FRAME >/dev/null
out=assets/web/icons
mkdir -p "$out"
# The ring with a little room around it, and for "maskable" icons (cut to any shape
# by the phone) more of the backdrop, so the ring sits inside the safe circle.
convert "$work/ring.png" -crop 1060x1060+10+730 +repage "$work/square.png"
convert "$work/ring.png" -crop 1080x1100+0+700 +repage -gravity center -background '#1b1d3a' -extent 1400x1400 "$work/wide.png"
convert "$work/square.png" -resize 512x512 -strip -colors 256 "$out/icon-512.png"
# The 192-pixel one is fetched at every first visit (the page's own icon and the
# manifest's): as WebP it is 4 KB where the PNG was 19. cwebp is Debian's webp.
convert "$work/square.png" -resize 192x192 "$work/icon-192.png"
cwebp -quiet -q 90 -m 6 "$work/icon-192.png" -o "$out/icon-192.webp"
convert "$work/wide.png" -resize 512x512 -strip -colors 256 "$out/maskable-512.png"
convert "$work/square.png" -resize 180x180 -strip -colors 256 "$out/apple-touch-icon.png"
ls -l "$out"
