#!/usr/bin/env bash
# ./run web [--port N] [--bind ADDR]   builds the browser version and serves it
# ./run web build                       only builds, into build-web/
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
OUT=$ROOT/build-web
OBJ=$ROOT/build-web-obj
BUDGET=$((2500 * 1000))  # bytes, the page's files together before compression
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

if [ ! -f "$OBJ/build.ninja" ]; then
    emcmake cmake -S tools/web -B "$OBJ" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$OBJ" -j"$(nproc)"

mkdir -p "$OUT"
for f in game.js game.wasm game.data; do
    [ -f "$OBJ/$f" ] && cp -f "$OBJ/$f" "$OUT/$f"
done
cp -f assets/web/index.html "$OUT/index.html"

total=0
echo "web: build-web/"
for f in index.html game.js game.wasm game.data; do
    [ -f "$OUT/$f" ] || continue
    size=$(stat -c %s "$OUT/$f")
    total=$((total + size))
    printf '  %-12s %9d bytes\n' "$f" "$size"
done
printf '  %-12s %9d bytes (budget %d)\n' total "$total" "$BUDGET"
if [ "$total" -gt "$BUDGET" ]; then
    echo "web: the page is over its size budget" >&2
    exit 1
fi

[ $build_only = 1 ] && exit 0
echo "web: serving http://$bind:$port/ (Ctrl-C stops)"
[ "$bind" != 127.0.0.1 ] && echo "web: on a phone in the same network open http://<this machine's address>:$port/"
cd "$OUT"
exec python3 -m http.server "$port" --bind "$bind"
