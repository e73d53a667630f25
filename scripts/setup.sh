#!/usr/bin/env bash
# Installs the Debian packages Hexodus needs to build, test and run. Safe to run again:
# it does nothing (and prints nothing) when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libsqlite3-dev nlohmann-json3-dev libfmt-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  fonts-dejavu-core
  # Fonts for every language of the game (subset at build time with fonttools) and sox, which
  # makes the game's sounds (scripts/make-sounds.sh).
  fonts-noto-cjk fonts-tlwg-loma-ttf fonttools
  sox libsox-fmt-base
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
