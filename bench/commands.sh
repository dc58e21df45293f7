#!/usr/bin/env bash
# What a player or a level designer waits for, timed as whole processes (start-up, loading shared
# libraries and the store included) with hyperfine:
#   - `brimlet play-level N --stroke hint` on the shipped levels 1, 20 and 50, as a multiple of real
#     time (the level's game seconds from its JSON line over the median wall time);
#   - `brimlet verify-levels --basic` over the shipped database on 1 job and on 2 jobs, both pinned
#     to two cores (taskset -c 0,1), as a verifier on a two-core machine runs.
#
#   bash bench/commands.sh [BUILD_DIR] [RUNS]        (default build-perf, 10 runs)
#
# Prints a Markdown table; bench/results/commands-<machine>.md keeps one.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-perf}
runs=${2:-10}
bin="$build/brimlet"
[[ -x "$bin" ]] || { echo "no $bin: build it first" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/setup.sh installs it)" >&2; exit 2; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export BRIMLET_DATA_DIR="$tmp/data" BRIMLET_CACHE_DIR="$tmp/cache"
mkdir -p "$BRIMLET_DATA_DIR" "$BRIMLET_CACHE_DIR"

# Median wall and mean user+system seconds of one command.
measure() {
  local out="$tmp/hf.json"
  hyperfine -N -w 1 -r "$1" --export-json "$out" "$2" >/dev/null 2>&1
  python3 - "$out" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"][0]
print(f'{r["median"]:.3f} {r["user"] + r["system"]:.3f}')
EOF
}

echo "| command | median wall s | mean CPU s | x real time |"
echo "|---|---|---|---|"
for level in 1 20 50; do
  cmd="$bin play-level $level --stroke hint"
  game=$($cmd 2>/dev/null | python3 -c 'import json,sys; print(json.loads(sys.stdin.readline())["game_seconds"])')
  read -r wall cpu < <(measure "$runs" "$cmd")
  ratio=$(python3 -c "print(f'{$game / $wall:.1f}')")
  echo "| play-level $level --stroke hint ($game game s) | $wall | $cpu | $ratio |"
done
for jobs in 1 2; do
  read -r wall cpu < <(measure 3 "taskset -c 0,1 $bin verify-levels --basic --jobs $jobs")
  echo "| taskset -c 0,1 verify-levels --basic --jobs $jobs | $wall | $cpu | |"
done
