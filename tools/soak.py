#!/usr/bin/env python3
"""Soak: many autoplay rounds headless, spread over the cores, with stray input.

Each run has its own seed, data directory and designer file (the gem-freeing
stage on in every other run) and plays ROUNDS/runs rounds with --stray-input
and --stats. Fails (exit 1) on a crash, a round longer than the bound in game
time, a run that stops making progress, or objects or memory that grow
between the early and the late rounds of a run.

usage: tools/soak.py [ROUNDS] (default 60)
env:   SOAK_JOBS (default: the number of cores), SOAK_SEED (first seed, default 1),
       SOAK_ROUND_SECONDS (bound of one round in game time, default 180),
       RINGSMITH (the binary, default build/release/ringsmith)
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DT = 1.0 / 60.0
STATS = re.compile(r"stats: round (\d+) (done|unfinished): (\d+) frames, ([\d.]+) s, "
                   r"(\d+) objects at start, (\d+) at most, ([\d.]+) MB resident")
# Memory may settle a little after the first rounds; more than this is growth.
RSS_SLACK_MB = 4.0
RSS_SLACK_SHARE = 0.10


def soak_env():
    """An AddressSanitizer build keeps freed memory aside (its quarantine), which reads as growth."""
    env = dict(os.environ)
    asan = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (asan + ":" if asan else "") + "quarantine_size_mb=0"
    return env


def run_one(index, rounds, seed, freeing, bound, binary, work):
    name = f"run {index} (seed {seed}, freeing {'on' if freeing else 'off'})"
    data = os.path.join(work, f"data-{index}")
    config = os.path.join(work, f"scene-{index}.json")
    with open(os.path.join(ROOT, "assets", "scene.json")) as f:
        scene = json.load(f)
    scene["director"]["TEST_level_3"] = freeing
    with open(config, "w") as f:
        json.dump(scene, f)
    frames = rounds * int(round(bound / DT))
    cmd = [binary, "--headless", "--autoplay", "--stray-input", "--stats", "--rounds", str(rounds),
           "--frames", str(frames), "--seed", str(seed), "--config", config, "--data-dir", data]
    # Far more wall time than a healthy run needs (about 3 s a round).
    wall_limit = 120 + rounds * 60
    problems = []
    try:
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=wall_limit,
                              env=soak_env())
        err, status = done.stderr, done.returncode
    except subprocess.TimeoutExpired as e:
        err = e.stderr.decode() if isinstance(e.stderr, bytes) else (e.stderr or "")
        status = None
        problems.append(f"no end after {wall_limit} s of wall time (a hang inside a frame?)")
    rows = [m.groups() for m in map(STATS.match, err.splitlines()) if m]
    others = [line for line in err.splitlines() if not STATS.match(line)]
    if status is not None and status != 0:
        how = f"signal {signal.Signals(-status).name}" if status < 0 else f"exit status {status}"
        problems.append(f"crashed with {how}: " + " | ".join(others[-3:]))
    finished = [r for r in rows if r[1] == "done"]
    for r in rows:
        if float(r[3]) > bound:
            problems.append(f"round {r[0]} took {float(r[3]):.1f} s of game time (bound {bound:.0f} s)"
                            + ("" if r[1] == "done" else ", unfinished"))
    if status == 0 and len(finished) < rounds and not problems:
        problems.append(f"only {len(finished)} of {rounds} rounds ended")
    problems += growth(finished)
    return {"name": name, "rows": finished, "problems": problems, "notes": others if status == 0 else []}


def growth(rows):
    """Early and late rounds of one run: the first half after the first round, the last half."""
    if len(rows) < 3:
        return []
    half = max(1, (len(rows) - 1) // 2)
    early, late = rows[1:1 + half], rows[-half:]
    problems = []
    objects_early = max(int(r[4]) for r in early)
    objects_late = max(int(r[4]) for r in late)
    if objects_late > objects_early:
        problems.append(f"objects at a round's start grew from {objects_early} to {objects_late}")
    rss_early = max(float(r[6]) for r in early)
    rss_late = max(float(r[6]) for r in late)
    if rss_late > rss_early * (1 + RSS_SLACK_SHARE) + RSS_SLACK_MB:
        problems.append(f"resident memory grew from {rss_early:.1f} MB to {rss_late:.1f} MB")
    return problems


def main():
    args = sys.argv[1:]
    if len(args) > 1 or (args and not args[0].isdigit()) or (args and int(args[0]) < 1):
        print("usage: tools/soak.py [ROUNDS]", file=sys.stderr)
        return 2
    total = int(args[0]) if args else 60
    jobs = max(1, min(int(os.environ.get("SOAK_JOBS", os.cpu_count() or 1)), total))
    first_seed = int(os.environ.get("SOAK_SEED", "1"))
    bound = float(os.environ.get("SOAK_ROUND_SECONDS", "180"))
    binary = os.environ.get("RINGSMITH", os.path.join(ROOT, "build", "release", "ringsmith"))
    per_run = [total // jobs + (1 if i < total % jobs else 0) for i in range(jobs)]
    print(f"soak: {total} rounds in {jobs} runs, bound {bound:.0f} s of game time a round", flush=True)
    with tempfile.TemporaryDirectory(prefix="ringsmith-soak-") as work, ThreadPoolExecutor(jobs) as pool:
        results = list(pool.map(lambda i: run_one(i, per_run[i], first_seed + i, i % 2 == 1, bound, binary, work),
                                range(jobs)))
    failed = 0
    for r in results:
        rows = r["rows"]
        summary = "no round ended"
        if rows:
            secs = [float(x[3]) for x in rows]
            summary = (f"{len(rows)} rounds, {min(secs):.1f} to {max(secs):.1f} s, "
                       f"objects at start {min(int(x[4]) for x in rows)} to {max(int(x[4]) for x in rows)}, "
                       f"at most {max(int(x[5]) for x in rows)}, "
                       f"resident {float(rows[0][6]):.1f} to {float(rows[-1][6]):.1f} MB")
        print(f"  {r['name']}: {summary}" + (": FAILED" if r["problems"] else ""))
        for p in r["problems"]:
            print(f"    {p}")
        for n in r["notes"][:5]:
            print(f"    said: {n}")
        failed += bool(r["problems"])
    print(f"soak: {'FAILED in ' + str(failed) + ' of ' + str(jobs) + ' runs' if failed else 'ok'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
