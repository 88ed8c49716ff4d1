#!/usr/bin/env bash
# Where one stage of autoplay rounds spends its time: perf samples only that
# stage's frames of bench_round (the bench switches it on and off through a
# fifo) and prints the functions by their share, callees included.
#   tools/profile-stage.sh STAGE [ROUNDS] [SEED]     (STAGE: smashing, drilling, polishing, setting, pouring, none)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -ge 1 ] || { echo "usage: tools/profile-stage.sh STAGE [ROUNDS] [SEED]" >&2; exit 2; }
command -v perf >/dev/null || { echo "profile-stage.sh: needs perf (apt-get install linux-perf)" >&2; exit 2; }
cmake --build --preset release --target bench_round >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/control"
# Without hardware counters on a virtual machine, the CPU clock is what can be sampled.
RINGSMITH_PROFILE_STAGE=$1 RINGSMITH_PERF_FIFO="$work/control" \
    perf record -q -e cpu-clock -F 4000 --call-graph dwarf,16384 -D -1 --control "fifo:$work/control" \
    -o "$work/perf.data" build/release/bench_round "${2:-3}" "${3:-1}" >/dev/null
perf report -i "$work/perf.data" --children --sort symbol --stdio 2>/dev/null | grep -E '^ +[0-9]' | head -60
