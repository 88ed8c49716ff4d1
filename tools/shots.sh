#!/usr/bin/env bash
# Screenshots of every stage and the finale for each ring form.
#   tools/shots.sh [--screen WxH] [OUTDIR]     (default 540x960 into docs/rounds/)
# A headless autoplay round finds the frames; the window build under Xvfb then
# replays the same round (same seed, same frame time, same screen) and photographs them.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/release/ringsmith
screen=540x960
out=docs/rounds
while [ $# -gt 0 ]; do
    case "$1" in
        --screen)
            [ $# -ge 2 ] || { echo "shots.sh: --screen needs WxH" >&2; exit 2; }
            [[ "$2" =~ ^[0-9]+x[0-9]+$ ]] || { echo "shots.sh: --screen takes WxH, e.g. 390x844, not '$2'" >&2; exit 2; }
            screen=$2; shift 2 ;;
        -*) echo "shots.sh: unknown option '$1' (usage: tools/shots.sh [--screen WxH] [OUTDIR])" >&2; exit 2 ;;
        *) out=$1; shift ;;
    esac
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() {  # name level freeing(true|false)
    local name=$1 level=$2 freeing=$3
    local data="$work/$name" cfg="$work/$name.json"
    mkdir -p "$data"
    python3 - "$cfg" "$freeing" <<'PY'
import json, sys
d = json.load(open("assets/scene.json"))
d["director"]["TEST_level_3"] = sys.argv[2] == "true"
json.dump(d, open(sys.argv[1], "w"))
PY
    printf '{"sv":"{\\"level\\":%d}"}' "$level" > "$data/prefs.json"
    "$bin" --headless --autoplay --rounds 1 --frames 20000 --screen "$screen" --config "$cfg" --data-dir "$data"
    # Frames of interest, from the round's events: name=frame pairs.
    local plan
    plan=$(python3 - "$data/analytics.jsonl" "$freeing" <<'PY'
import json, sys
ev = [json.loads(l) for l in open(sys.argv[1])]
def at(kind, n):
    # Rounds count from the saved level + 1: the one round played is the first of its kind.
    return next(e["frame"] for e in ev if e["event"] == kind and (kind.startswith("round") or e.get("level") == n))
shots = {
    "1-smashing": 200,
    "2-gem-on-plate": at("level_complete", 1) + 100,
    "3-pouring": at("level_complete", 2) - 120,
    "4-drilling": at("level_complete", 3) - 40,
    "6-polishing": at("level_started", 4) + 200,
    "7-setting": at("level_started", 5) + 5,
    "8-finale": at("round_complete", 1) + 190,
    "9-fireworks": at("round_complete", 1) + 225,
}
if sys.argv[2] == "true":
    shots["5-freeing"] = at("level_complete", 3) + 300
print(" ".join(f"{k}={v}" for k, v in sorted(shots.items(), key=lambda kv: kv[1])))
PY
)
    local frames=""
    for p in $plan; do frames="$frames,${p#*=}"; done
    rm -f "$data/prefs.json.tmp"
    printf '{"sv":"{\\"level\\":%d}"}' "$level" > "$data/prefs.json"
    xvfb-run -a -s '-screen 0 1280x1024x24' "$bin" --autoplay --screen "$screen" --config "$cfg" --data-dir "$data" \
        --screenshot "$work/$name.png" --at-frame "${frames#,}" 2>/dev/null
    for p in $plan; do mv "$work/$name-${p#*=}.png" "$out/$name-${p%%=*}.png"; done
}

shoot form1 0 false
shoot form2 1 true
shoot form3 2 false
ls "$out"
