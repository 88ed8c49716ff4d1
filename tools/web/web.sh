#!/usr/bin/env bash
# ./run web [--port N] [--bind ADDR]   builds the browser version and serves it
# ./run web build                       only builds, into build-web/
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT=$ROOT/build-web
OBJ=$ROOT/build-web-obj
BUDGET=$((600 * 1000))  # bytes over the wire, the page's files together as gzip sends them
PAGE_FILES="index.html game.js game.wasm game.bin sw.js manifest.webmanifest icons/icon-192.webp"
export NODE_PATH=/usr/share/nodejs

usage() {
    echo "usage: ./run web [build] [--port N] [--bind ADDR]" >&2
    echo "  serves on 127.0.0.1:8080 by default; --bind 0.0.0.0 lets a phone on the same network in" >&2
    exit 2
}

build_only=0
port=8080
bind=127.0.0.1
while [ $# -gt 0 ]; do
    case "$1" in
        build) build_only=1 ;;
        --port) [ $# -ge 2 ] || usage; port=$2; shift ;;
        --port=*) port=${1#--port=} ;;
        --bind) [ $# -ge 2 ] || usage; bind=$2; shift ;;
        --bind=*) bind=${1#--bind=} ;;
        -h|--help) usage ;;
        *) echo "web: unknown argument $1" >&2; usage ;;
    esac
    shift
done
[[ $port =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || { echo "web: bad port $port" >&2; exit 2; }

tools/web/setup.sh

# Header-only libraries the native build takes from /usr/include, offered to
# Emscripten one by one (the whole of /usr/include would shadow its own libc).
inc=$ROOT/build-web-cache/include
mkdir -p "$inc"
for d in nlohmann stb; do
    [ -e "/usr/include/$d" ] && [ ! -e "$inc/$d" ] && ln -s "/usr/include/$d" "$inc/$d"
done

# The text atlas baker runs on this machine, so it is built by the host compiler.
HOST=$ROOT/build-web-cache/host
[ -f "$HOST/build.ninja" ] || env -u CC -u CXX cmake -S tools/fontbake -B "$HOST" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$HOST" >/dev/null
baker=$HOST/fontbake

# RINGSMITH_WERROR=1 (CI) makes every warning an error, as in the native build.
werror=OFF
[ -n "${RINGSMITH_WERROR:-}" ] && werror=ON
if [ ! -f "$OBJ/build.ninja" ] || ! grep -q "^RINGSMITH_FONTBAKE:FILEPATH=$baker\$" "$OBJ/CMakeCache.txt" ||
    ! grep -q "^RINGSMITH_WERROR:BOOL=$werror\$" "$OBJ/CMakeCache.txt"; then
    emcmake cmake -S tools/web -B "$OBJ" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRINGSMITH_FONTBAKE="$baker" \
        -DRINGSMITH_WERROR=$werror >/dev/null
fi
cmake --build "$OBJ" -j"$(nproc)"

mkdir -p "$OUT"
# The preloaded files go out as game.bin: a name every server types as octet-stream.
cp -f "$OBJ/game.js" "$OBJ/game.wasm" "$OUT/"
cp -f "$OBJ/game.data" "$OUT/game.bin"
rm -f "$OUT"/game.data*
node tools/web/stage.mjs assets/web "$OUT"
node tools/web/compress.mjs "$OUT"

# What a first visit transfers: brotli where the browser takes it, else gzip.
total=0 total_br=0 total_gz=0
echo "web: build-web/                    raw     brotli       gzip"
for f in $PAGE_FILES; do
    [ -f "$OUT/$f" ] || continue
    size=$(stat -c %s "$OUT/$f")
    br=$(stat -c %s "$OUT/$f.br" 2>/dev/null || stat -c %s "$OUT/$f")
    gz=$(stat -c %s "$OUT/$f.gz" 2>/dev/null || stat -c %s "$OUT/$f")
    total=$((total + size)) total_br=$((total_br + br)) total_gz=$((total_gz + gz))
    printf '  %-22s %10d %10d %10d\n' "$f" "$size" "$br" "$gz"
done
printf '  %-22s %10d %10d %10d bytes (budget %d compressed)\n' total "$total" "$total_br" "$total_gz" "$BUDGET"
if [ "$total_gz" -gt "$BUDGET" ]; then
    echo "web: the page is over its size budget" >&2
    exit 1
fi

[ $build_only = 1 ] && exit 0
echo "web: serving http://$bind:$port/ (Ctrl-C stops)"
[ "$bind" != 127.0.0.1 ] && echo "web: on a phone in the same network open http://<this machine's address>:$port/"
exec tools/web/serve.sh "$OUT" "$bind" "$port"
