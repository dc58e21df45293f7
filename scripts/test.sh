#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and integration suites, the same
# suites under AddressSanitizer and UndefinedBehaviorSanitizer, and the level verifier over the
# built-in level database.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

bash "$root/scripts/setup.sh"

echo "== build"
BRIMLET_BUILD_DIR="$root/build" bash "$root/scripts/build.sh" -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=ON -DBRIMLET_SANITIZE=OFF
echo "== tests"
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure --timeout 900

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
BRIMLET_BUILD_DIR="$root/build-asan" bash "$root/scripts/build.sh" \
  -DBRIMLET_SANITIZE=ON -DBRIMLET_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure --timeout 1800
bash "$root/scripts/fuzz.sh" "$root/build-asan"

if "$root/build/brimlet" help 2>/dev/null | grep -q verify-levels; then
  echo "== level verifier"
  "$root/build/brimlet" verify-levels --jobs "$jobs"
fi
