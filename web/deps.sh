#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, freetype, SDL2_ttf, SDL2_image,
# SDL2_mixer, SQLite) from Debian's source packages with emscripten, into a prefix under the
# user's cache folder keyed by the packages' versions. The compiler's own "ports" would download
# at build time; Debian's sources are what the desktop build already uses.
# Prints the prefix on its last line. Safe to run again: a finished prefix is reused.
set -euo pipefail

JOBS="${HEXODUS_WEB_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
export NODE_PATH=/usr/share/nodejs

ensure_deb_src() {
  # A deb-src entry with the same addresses and suites as the machine's Debian sources.
  if apt-get source --print-uris -qq sqlite3 >/dev/null 2>&1; then return; fi
  local out=/etc/apt/sources.list.d/hexodus-deb-src.sources SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  local tmp; tmp="$(mktemp)"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    [ "$f" = "$out" ] && continue
    grep -q 'debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb +' /etc/apt/sources.list | grep debian | sed 's/^deb /deb-src /' >"$tmp.list" || true
    [ -s "$tmp.list" ] && $SUDO cp "$tmp.list" /etc/apt/sources.list.d/hexodus-deb-src.list
    rm -f "$tmp.list"
  fi
  [ -s "$tmp" ] && $SUDO cp "$tmp" "$out"
  rm -f "$tmp"
  $SUDO apt-get update -qq
}

ensure_deb_src
SRCS=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer sqlite3)
declare -A VER
for s in "${SRCS[@]}"; do
  VER[$s]="$(apt-cache showsrc "$s" | awk '/^Version:/{print $2}' | sort -V | tail -1)"
  [ -n "${VER[$s]}" ] || { echo "no source package for $s" >&2; exit 1; }
done
EMVER="$(dpkg-query -W -f='${Version}' emscripten)"
KEY="$(printf '%s\n' "em=$EMVER" "$(for s in "${SRCS[@]}"; do echo "$s=${VER[$s]}"; done)" \
  "$(sha256sum "$0" | cut -c1-12)" | sha256sum | cut -c1-16)"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/hexodus-web"
PREFIX="$CACHE/$KEY"
if [ -f "$PREFIX/.done" ]; then echo "$PREFIX"; exit 0; fi

WORK="$CACHE/work-$KEY"
rm -rf "$WORK" "$PREFIX"
mkdir -p "$WORK" "$PREFIX"
cd "$WORK"
for s in "${SRCS[@]}"; do
  echo "== source $s ${VER[$s]}" >&2
  apt-get source -qq --download-only "$s=${VER[$s]}" >/dev/null
done
for d in *.dsc; do dpkg-source --no-check -x "$d" >/dev/null 2>&1; done
srcdir() { find "$WORK" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }

# The game uses the browser's own exception handling (-fwasm-exceptions); these C libraries
# neither throw nor catch, but freetype's setjmp/longjmp is built on the same mechanism, so
# that no JavaScript trampolines are left around its calls.
EMFLAGS="-fwasm-exceptions -sSUPPORT_LONGJMP=wasm"
# Built for size: a page downloads and compiles every byte before the game starts, and the
# browser compiles each function on its first call, so start-up time follows code size.
cm() { # emcmake cmake for one library: cm SRC NAME options...
  local src="$1" name="$2"; shift 2
  echo "== build $name" >&2
  emcmake cmake -S "$src" -B "$WORK/build-$name" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DCMAKE_C_FLAGS="$EMFLAGS" -DCMAKE_CXX_FLAGS="$EMFLAGS" -DBUILD_SHARED_LIBS=OFF \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" "$@" >"$WORK/$name.log" 2>&1 \
    || { tail -30 "$WORK/$name.log" >&2; exit 1; }
  cmake --build "$WORK/build-$name" -j"$JOBS" >>"$WORK/$name.log" 2>&1 || { tail -40 "$WORK/$name.log" >&2; exit 1; }
  cmake --install "$WORK/build-$name" >>"$WORK/$name.log" 2>&1 || { tail -20 "$WORK/$name.log" >&2; exit 1; }
}

# The game draws with SDL's software renderer into the canvas and reads no joysticks: no GL
# renderer (its shaders alone are a tenth of the data), no joystick, haptic or sensor code.
# SDL's own text conversion (UTF-8, UTF-16, UTF-32, Latin-1: all SDL converts for the game)
# instead of the C library's iconv, whose Chinese, Japanese and Korean code tables made up a
# fifth of the program's data.
cm "$(srcdir libsdl2)" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF \
  -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_SENSOR=OFF -DSDL_SYSTEM_ICONV=OFF
cm "$(srcdir freetype)" freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cm "$(srcdir libsdl2-ttf)" sdl2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
# Every picture of the game is a PNG; its sounds are Ogg Vorbis.
cm "$(srcdir libsdl2-image)" sdl2_image -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_TIF=OFF \
  -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF \
  -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF \
  -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF \
  -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"
cm "$(srcdir libsdl2-mixer)" sdl2_mixer -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MP3=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_WAVPACK=OFF -DSDL2_DIR="$PREFIX/lib/cmake/SDL2"

# SQLite: the amalgamation, compiled single-threaded without extension loading.
echo "== build sqlite" >&2
(
  cd "$(srcdir sqlite3)"
  ./configure --disable-tcl >"$WORK/sqlite.log" 2>&1 && make sqlite3.c >>"$WORK/sqlite.log" 2>&1
  mkdir -p "$PREFIX/include" "$PREFIX/lib"
  emcc -Os $EMFLAGS -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -c sqlite3.c -o sqlite3.o
  emar rcs "$PREFIX/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h sqlite3ext.h "$PREFIX/include/"
) || { tail -30 "$WORK/sqlite.log" >&2; exit 1; }

for s in "${SRCS[@]}"; do echo "$s=${VER[$s]}"; done >"$PREFIX/versions.txt"
touch "$PREFIX/.done"
rm -rf "$WORK"
echo "$PREFIX"
