#!/usr/bin/env bash
# The browser version of Hexodus: installs what is missing, builds it and serves it on
# 127.0.0.1, printing the address.
#   bash scripts/web.sh                 build and serve (PORT=8080 by default)
#   bash scripts/web.sh --build-only    build only (the page is in build/web/build/site)
#   bash scripts/web.sh --test          build and run the browser tests in Chromium
# SDL2, freetype and SQLite are built from Debian's sources once and kept in
# ~/.cache/hexodus-web (web/deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-serve}"
case "$mode" in serve|--build-only|--test) ;; *) echo "usage: bash scripts/web.sh [--build-only|--test]" >&2; exit 2 ;; esac

bash scripts/setup.sh --web
export NODE_PATH=/usr/share/nodejs  # emscripten's optimiser needs Debian's node modules
jobs="${HEXODUS_WEB_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
export HEXODUS_WEB_JOBS="$jobs"
prefix="$(bash web/deps.sh | tail -1)"

build=build/web/build
# Optimised for size: the browser downloads the whole program before the first frame and
# compiles each function on its first call, so start-up follows code size.
type=MinSizeRel
if [ ! -f "$build/CMakeCache.txt" ]; then
  # Node 20 rejects emscripten's default emulator flag.
  emcmake cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=$type -DHEXODUS_WEB_PREFIX="$prefix" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" \
    -DHEXODUS_BUILD_TESTS=OFF -DHEXODUS_BUILD_BENCH=OFF -DHEXODUS_UNITY=ON >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=$type -DHEXODUS_WEB_PREFIX="$prefix" >/dev/null
fi
cmake --build "$build" -j "$jobs"
for f in hexodus.wasm hexodus.js hexodus.data; do
  printf '%-13s %9d bytes, %8d gzipped\n' "$f" "$(stat -c %s "$build/site/$f")" "$(gzip -9c "$build/site/$f" | wc -c)"
done

case "$mode" in
  --build-only) ;;
  --test)
    (cd web && npm ci --no-audit --no-fund --silent)
    node --test --test-concurrency=1 web/tests/
    ;;
  serve)
    exec node web/server.mjs "$build/site" "${PORT:-8080}"
    ;;
esac
