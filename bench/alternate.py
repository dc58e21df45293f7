#!/usr/bin/env python3
"""Whole `play-level N --stroke hint` processes of two builds, run alternately on one core.

    python3 bench/alternate.py BEFORE/brimlet AFTER/brimlet [PAIRS] [CORE]

On a shared machine the load drifts within seconds, so the two binaries take turns (the order
flips each pair) and each one's median wall time is reported with the JSON line's game seconds over
it: how many times faster than real time the whole process runs, start-up included.
"""
import json
import statistics
import subprocess
import sys
import time


def run(binary, level, core):
    start = time.perf_counter()
    out = subprocess.run(["taskset", "-c", core, binary, "play-level", str(level), "--stroke", "hint"],
                         capture_output=True, text=True, check=False).stdout
    return time.perf_counter() - start, json.loads(out.strip().splitlines()[-1])


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    core = sys.argv[4] if len(sys.argv) > 4 else "0"
    print("| play-level N --stroke hint | before median wall | after median wall | before x real time | after x real time |")
    print("|---|---|---|---|---|")
    for level in (1, 20, 50):
        times = {before: [], after: []}
        lines = {}
        for i in range(pairs + 2):  # the first two pairs warm the caches
            for binary in (before, after) if i % 2 == 0 else (after, before):
                wall, line = run(binary, level, core)
                lines[binary] = line
                if i >= 2:
                    times[binary].append(wall)
        if lines[before] != lines[after]:
            print(f"level {level}: the two builds give different JSON lines", file=sys.stderr)
        game = lines[after]["game_seconds"]
        b, a = statistics.median(times[before]), statistics.median(times[after])
        print(f"| {level} ({game} game s) | {b * 1000:.0f} ms | {a * 1000:.0f} ms | {game / b:.1f}x | {game / a:.1f}x |")


if __name__ == "__main__":
    main()
