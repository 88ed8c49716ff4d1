#!/usr/bin/env bash
# Tooling for the browser build: Emscripten, Chromium and Firefox ESR for the browser tests, and
# Bullet compiled to wasm from Debian's own source package. Every step is skipped
# when its result is already there, so this is cheap to call before each build.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
CACHE=$ROOT/build-web-cache
export NODE_PATH=/usr/share/nodejs

# The host compiler builds the text atlas baker; the headers and the font are the native build's.
# The browser tests run in Chromium and, in a window on a virtual display, Firefox ESR.
WEB_PKGS="emscripten node-acorn dpkg-dev chromium firefox-esr xvfb xauth g++ cmake ninja-build libstb-dev nlohmann-json3-dev fonts-dejavu-core"

sudo_if_needed() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
    local missing=()
    for p in $WEB_PKGS; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "web setup: installing ${missing[*]}"
    sudo_if_needed apt-get update -qq
    # nodejs/npm stay out: the machine's own Node.js and npm must not be replaced.
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-upgrade "${missing[@]}"
}

# Debian's bullet sources through a deb-src list that only these apt calls see;
# the system's sources stay untouched.
fetch_bullet_source() {
    local src=$CACHE/bullet-src
    [ -f "$src/src/btBulletDynamicsAll.cpp" ] && return 0
    echo "web setup: fetching Debian's bullet source package"
    local apt=$CACHE/apt
    rm -rf "$apt"
    mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/download"
    local found=0
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        grep -q 'deb.debian.org\|debian.org/debian' "$f" || continue
        sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt/sources/$(basename "$f")"
        found=1
    done
    if [ $found = 0 ] && [ -f /etc/apt/sources.list ]; then
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' > "$apt/sources/debian-src.list"
    fi
    local opts=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/sources"
                -o Dir::State::Lists="$apt/lists")
    sudo_if_needed apt-get "${opts[@]}" update -qq
    (cd "$apt/download" && apt-get "${opts[@]}" source --download-only bullet)
    local dsc
    dsc=$(ls "$apt/download"/bullet_*.dsc | head -n1)
    rm -rf "$src"
    dpkg-source --no-check -x "$dsc" "$src" >/dev/null
}

# Only the three parts the game uses, each as its one-file build, compiled in
# parallel (they do not depend on each other at compile time). -O3, not -Oz:
# at -Oz a physics step took half as long again. LTO lets the link drop what the
# game never calls.
BULLET_FLAGS="-O3 -flto -DNDEBUG"
build_bullet() {
    local out=$CACHE/bullet-wasm
    local libs=(LinearMath BulletCollision BulletDynamics)
    local all_there=1
    for l in "${libs[@]}"; do [ -f "$out/lib/lib$l.a" ] || all_there=0; done
    [ "$(cat "$out/flags" 2>/dev/null)" = "$BULLET_FLAGS" ] || all_there=0
    [ $all_there = 1 ] && return 0
    echo "web setup: compiling Bullet to wasm"
    local src=$CACHE/bullet-src/src
    mkdir -p "$out/obj" "$out/lib" "$out/include"
    local pids=()
    for l in "${libs[@]}"; do
        local unit=$src/$l/bt${l}All.cpp
        [ -f "$unit" ] || unit=$src/bt${l}All.cpp
        em++ $BULLET_FLAGS -I"$src" -w -c "$unit" -o "$out/obj/$l.o" &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p"; done
    for l in "${libs[@]}"; do
        rm -f "$out/lib/lib$l.a"
        emar rcs "$out/lib/lib$l.a" "$out/obj/$l.o"
    done
    echo "$BULLET_FLAGS" > "$out/flags"
    # Headers as the native build sees them (<btBulletDynamicsCommon.h>, <LinearMath/...>).
    rm -rf "$out/include/bullet"
    mkdir -p "$out/include/bullet"
    (cd "$src" && find . -name '*.h' -print0 | cpio -0pdm --quiet "$out/include/bullet" 2>/dev/null) ||
        (cd "$src" && find . -name '*.h' -exec cp --parents {} "$out/include/bullet" \;)
}

install_packages
fetch_bullet_source
build_bullet
