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

# Both builds keep only line tables (-g1): backtraces and sanitizer reports still name each frame's
# file and line, and the objects and links are far smaller than with full debug information.
echo "== build ($build)"
BRIMLET_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DBRIMLET_TESTS=ON -DBRIMLET_BENCH=ON \
  -DBRIMLET_EXAMPLES=ON -DBRIMLET_SANITIZE=OFF -DBRIMLET_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
echo "== tests"
ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300

# The sanitizer build holds what its suite runs: no benchmarks and no examples (the normal build
# builds and runs those). -O1 runs the suite faster than -O0; the frame pointers kept
# by BRIMLET_SANITIZE keep its stack traces whole.
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer ($build-asan)"
BRIMLET_BUILD_DIR="$build-asan" bash "$root/scripts/build.sh" \
  -DBRIMLET_SANITIZE=ON -DBRIMLET_BENCH=OFF -DBRIMLET_EXAMPLES=OFF -DBRIMLET_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$build-asan" -j "$jobs" --output-on-failure --timeout 300
bash "$root/scripts/fuzz.sh" "$build-asan"

# The verifier always runs: a binary that cannot run it fails the script rather than skipping it.
echo "== level verifier"
if ! "$build/brimlet" verify-levels --jobs "$jobs"; then
  echo "test.sh: the level verifier failed or could not run ($build/brimlet verify-levels)" >&2
  exit 1
fi
