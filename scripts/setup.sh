#!/usr/bin/env bash
# Installs the Debian packages that Brimlet builds and runs with. Idempotent: when everything is
# already there it prints nothing and exits at once.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev hyperfine
  libbox2d-dev
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libcurl4-openssl-dev ca-certificates
  libsqlite3-dev
  nlohmann-json3-dev
  libcpp-httplib-dev
  libcli11-dev
  libgif-dev
  fonts-dejavu-core
  xdg-utils
  desktop-file-utils appstream
)
# Optional helpers for looking at the game with no display (screenshots under a virtual X server,
# clicks and typing with xdotool).
if [ "${BRIMLET_WITH_XVFB:-0}" = "1" ]; then packages+=(xvfb xauth xdotool imagemagick); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
