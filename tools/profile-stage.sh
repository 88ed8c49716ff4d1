#!/usr/bin/env bash
# Where one stage of autoplay rounds spends its time: perf samples only that
# stage's frames of bench_round (the bench switches it on and off through a
# fifo) and prints the functions by their share, callees included. With
# --instructions, callgrind counts that stage's instructions instead (steady
# on a loaded machine) and prints them a frame.
#   tools/profile-stage.sh [--instructions] STAGE [ROUNDS] [SEED]
#   (STAGE: smashing, drilling, freeing, polishing, setting, pouring, none)
set -euo pipefail
cd "$(dirname "$0")/.."
count=
if [ "${1:-}" = --instructions ]; then count=1; shift; fi
[ $# -ge 1 ] || { echo "usage: tools/profile-stage.sh [--instructions] STAGE [ROUNDS] [SEED]" >&2; exit 2; }
cmake --build --preset release --target bench_round >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$count" ]; then
    command -v valgrind >/dev/null || { echo "profile-stage.sh: needs valgrind (apt-get install valgrind)" >&2; exit 2; }
    RINGSMITH_PROFILE_STAGE=$1 RINGSMITH_CALLGRIND=1 valgrind --tool=callgrind --collect-atstart=no \
        --callgrind-out-file="$work/out" build/release/bench_round "${2:-1}" "${3:-1}" >"$work/report" 2>/dev/null
    frames=$(awk -v s="$1" '$1 == s && $3 == "frames:" { print $2 }' "$work/report")
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$work/out")
    echo "$1: $frames frames, $total instructions, $((total / frames)) a frame"
    exit
fi
command -v perf >/dev/null || { echo "profile-stage.sh: needs perf (apt-get install linux-perf)" >&2; exit 2; }
mkfifo "$work/control"
# Without hardware counters on a virtual machine, the CPU clock is what can be sampled.
RINGSMITH_PROFILE_STAGE=$1 RINGSMITH_PERF_FIFO="$work/control" \
    perf record -q -e cpu-clock -F 4000 --call-graph dwarf,16384 -D -1 --control "fifo:$work/control" \
    -o "$work/perf.data" build/release/bench_round "${2:-3}" "${3:-1}" >/dev/null
perf report -i "$work/perf.data" --children --sort symbol --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -60
