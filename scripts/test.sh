#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration suites, the same
# suites under AddressSanitizer and UndefinedBehaviorSanitizer, and the level verifier over the
# built-in level database. Warnings are errors in both builds.
#
# The builds go to build/ and build-asan/, or to $BRIMLET_BUILD_DIR and $BRIMLET_BUILD_DIR-asan.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIMLET_BUILD_DIR:-$root/build}"
jobs="$(nproc 2>/dev/null || echo 2)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

bash "$root/scripts/setup.sh"

echo "== build ($build)"
BRIMLET_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=ON \
  -DBRIMLET_SANITIZE=OFF -DBRIMLET_WERROR=ON
echo "== tests"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 900

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer ($build-asan)"
BRIMLET_BUILD_DIR="$build-asan" bash "$root/scripts/build.sh" \
  -DBRIMLET_SANITIZE=ON -DBRIMLET_BENCH=OFF -DBRIMLET_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build-asan" -j "$jobs" --output-on-failure --timeout 1800
bash "$root/scripts/fuzz.sh" "$build-asan"

# The verifier always runs: a binary that cannot run it fails the script rather than skipping it.
echo "== level verifier"
if ! "$build/brimlet" verify-levels --jobs "$jobs"; then
  echo "test.sh: the level verifier failed or could not run ($build/brimlet verify-levels)" >&2
  exit 1
fi
