#!/usr/bin/env bash
# What a player or a level designer waits for, timed as whole processes (start-up, loading shared
# libraries and the store included) with hyperfine:
#   - `brimlet play-level N --stroke hint` on levels 1, 20 and 50, as a multiple of real time (the
#     level's game seconds from its JSON line over the median wall time);
#   - `brimlet verify-levels --basic` over the database on 1 job and on 2 jobs, both pinned to two
#     cores (taskset -c 0,1), as a verifier on a two-core machine runs.
#
#   bash bench/commands.sh [BUILD_DIR] [RUNS] [DB_FILE]    (default build-perf, 10 runs, the
#                                                            built-in database)
#   BEFORE=OTHER_BRIMLET bash bench/commands.sh ...         also times another binary (an older
#                                                            build) on the same commands, each
#                                                            right before the build's own run
#
# Prints a Markdown table; bench/results/commands-<machine>.md keeps one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-perf}
runs=${2:-10}
db=${3:-}
bin="$build/brimlet"
before=${BEFORE:-}
[[ -x "$bin" ]] || { echo "no $bin: build it first" >&2; exit 2; }
[[ -z "$before" || -x "$before" ]] || { echo "no $before" >&2; exit 2; }
[[ -z "$db" || -f "$db" ]] || { echo "no database file $db" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/setup.sh installs it)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export BRIMLET_DATA_DIR="$tmp/data" BRIMLET_CACHE_DIR="$tmp/cache"
mkdir -p "$BRIMLET_DATA_DIR" "$BRIMLET_CACHE_DIR"
dbArgs=()
[[ -n "$db" ]] && dbArgs=(--db "$db")
verifyDb=()
[[ -n "$db" ]] && verifyDb=("$db")

# Median wall and mean user+system seconds of one command.
measure() {
  local out="$tmp/hf.json"
  hyperfine -N -w 1 -r "$1" --export-json "$out" "$2" >/dev/null 2>&1
  python3 - "$out" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(f'{r["median"]:.3f} {r["user"] + r["system"]:.3f}')
PY
}

binaries=("$bin")
[[ -n "$before" ]] && binaries=("$before" "$bin")
label() { [[ "$1" == "$bin" ]] && echo "" || echo " (before)"; }

echo "| command | median wall s | mean CPU s | x real time |"
echo "|---|---|---|---|"
for level in 1 20 50; do
  for b in "${binaries[@]}"; do
    cmd="$b play-level $level --stroke hint ${dbArgs[*]}"
    game=$($cmd 2>/dev/null | python3 -c 'import json,sys; print(json.loads(sys.stdin.readline())["game_seconds"])')
    read -r wall cpu < <(measure "$runs" "$cmd")
    ratio=$(python3 -c "print(f'{$game / $wall:.1f}')")
    echo "| play-level $level --stroke hint ($game game s)$(label "$b") | $wall | $cpu | $ratio |"
  done
done
for jobs in 1 2; do
  for b in "${binaries[@]}"; do
    read -r wall cpu < <(measure 3 "taskset -c 0,1 $b verify-levels ${verifyDb[*]} --basic --jobs $jobs")
    echo "| taskset -c 0,1 verify-levels --basic --jobs $jobs$(label "$b") | $wall | $cpu | |"
  done
done
