#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game: a 540x960 window where there is a display;
# with no display, plays the first level headless by its hint, prints the outcome and saves a
# screenshot.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
BRIMLET_BUILD_DIR="$root/build" bash "$root/scripts/build.sh" -DBRIMLET_TESTS=OFF -DBRIMLET_BENCH=OFF
exec "$root/build/brimlet" "$@"
