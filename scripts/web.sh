#!/usr/bin/env bash
# KADRIX in the browser: installs what is missing, builds the page into
# build-web/ with Debian's emscripten, and serves it on 127.0.0.1.
#
#   bash scripts/web.sh [PORT]       build, then serve on PORT (8040 unless given)
#   bash scripts/web.sh --build-only build only
#
# The build leaves build-web/page/ (the page as it is served: index.html,
# kadrix.js, kadrix.wasm, the service worker, and their compressed copies),
# build-web/kadrix-headless.js (the headless runner under node) and the unit
# tests for node. zlib, libpng and GoogleTest are compiled for the browser
# once, from Debian's sources, into build-web/cache.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_only=0
port=8040
case "${1:-}" in
  --build-only) build_only=1 ;;
  "") ;;
  *[!0-9]* | 0*)
    echo "usage: bash scripts/web.sh [PORT | --build-only]" >&2
    exit 2
    ;;
  *) port=$1 ;;
esac

bash scripts/install-deps.sh

# Debian's emscripten: its optimiser needs Node.js modules from Debian's own
# folder, and it brings its compiled system libraries in a cache that must
# not be moved.
export NODE_PATH=/usr/share/nodejs
unset EM_CACHE
jobs=$(nproc)
((jobs <= 8)) || jobs=8

cache=$root/build-web/cache
prefix=$cache/prefix
mkdir -p "$cache/src" "$prefix"

# Unpacks Debian's source package $1 into the cache, once; prints its folder.
debian_source() {
  local package=$1 dir
  dir=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -n 1)
  if [ -z "$dir" ]; then
    (cd "$cache/src" && apt-get source -qq "$package" >&2)
    dir=$(find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -n 1)
  fi
  [ -n "$dir" ] || {
    echo "web.sh: the source of $package could not be had" >&2
    exit 1
  }
  echo "$dir"
}

# Configures, builds and installs one CMake project into the cache's prefix.
build_library() {
  local name=$1 source=$2
  shift 2
  echo "== $name for the browser"
  emcmake cmake -S "$source" -B "$cache/build/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" "$@" >/dev/null
  cmake --build "$cache/build/$name" -j "$jobs" >/dev/null
  cmake --install "$cache/build/$name" >/dev/null
}

if [ ! -f "$prefix/lib/libz.a" ]; then
  # zlib's own configure builds in its source folder: a copy of it.
  echo "== zlib for the browser"
  rm -rf "$cache/build/zlib"
  mkdir -p "$cache/build"
  cp -r "$(debian_source zlib zlib)" "$cache/build/zlib"
  (cd "$cache/build/zlib" && emconfigure ./configure --static --prefix="$prefix" >/dev/null &&
    emmake make -j "$jobs" libz.a >/dev/null && emmake make install >/dev/null)
fi
if [ ! -f "$prefix/lib/libpng16.a" ]; then
  build_library libpng "$(debian_source libpng1.6 libpng1.6)" -DPNG_SHARED=OFF -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_ROOT="$prefix"
fi
if [ ! -f "$prefix/lib/libgtest.a" ]; then
  build_library googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON \
    -DCMAKE_CXX_FLAGS=-fexceptions
fi

echo "== the browser build"
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=Release -DKADRIX_WERROR=ON \
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v node)" >/dev/null
cmake --build build-web -j "$jobs"

((build_only)) && exit 0
exec node src/platform/hosts/web/serve.mjs build-web/page "$port"
