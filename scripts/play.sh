#!/usr/bin/env bash
# Installs what is missing, builds the game (release) and starts it; its arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target hexodus
exec ./build/release/src/app/hexodus "$@"
