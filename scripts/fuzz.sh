#!/usr/bin/env bash
# The fuzz step: every reader of outside data (tests/fuzz_test.cpp and any BRIMLET_FUZZ_TARGET)
# reads its corpus from tests/fuzz/corpus/ and then seeded mutations of it, in the test binary of
# the sanitizer build, so a crash, a leak or undefined behaviour fails the step. Each target gets a
# budget of runs and seconds; the step prints each target's runs and time and its own total.
#
#   scripts/fuzz.sh [BUILD_DIR]   (default: build-asan; it must hold brimlet_tests)
#
# BRIMLET_FUZZ_RUNS (default 20000) and BRIMLET_FUZZ_SECONDS (default 20) bound each target,
# BRIMLET_FUZZ_SEED (default: the day, so CI explores new inputs daily and a failure replays the
# same day) picks the inputs. A failing input is written to BUILD_DIR/fuzz-findings/; once it is
# understood and mended, add it to the target's corpus folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-asan}"
binary="$build/brimlet_tests"
if [[ ! -x "$binary" ]]; then
  echo "fuzz.sh: no test binary at $binary (build the sanitizer build first)" >&2
  exit 2
fi
export BRIMLET_FUZZ_RUNS="${BRIMLET_FUZZ_RUNS:-20000}"
export BRIMLET_FUZZ_SECONDS="${BRIMLET_FUZZ_SECONDS:-20}"
export BRIMLET_FUZZ_SEED="${BRIMLET_FUZZ_SEED:-$(date -u +%Y%m%d)}"
export BRIMLET_FUZZ_OUT="$build/fuzz-findings"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

echo "== fuzz step (seed $BRIMLET_FUZZ_SEED, at most $BRIMLET_FUZZ_RUNS runs or $BRIMLET_FUZZ_SECONDS s a target)"
start=$(date +%s)
status=0
"$binary" --gtest_filter='Targets/Fuzz.*' --gtest_brief=1 > "$build/fuzz.log" 2>&1 || status=$?
grep -E '^fuzz |FAILED|Failure|ERROR' "$build/fuzz.log" || true
runs=$(awk '/^fuzz /{sum += $3} END {print sum + 0}' "$build/fuzz.log")
echo "fuzz step: $runs runs in $(( $(date +%s) - start )) s"
if [[ $status -ne 0 ]]; then
  echo "fuzz.sh: a target failed; see $build/fuzz.log and $BRIMLET_FUZZ_OUT" >&2
  exit 1
fi
