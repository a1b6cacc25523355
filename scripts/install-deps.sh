#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing KADRIX need,
# where they are missing, and the npm packages of the browser tests.
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev libx11-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool sox clang libclang-rt-14-dev
  desktop-file-utils appstream man-db groff-base imagemagick
  # the browser build, its tests, and the sources of the libraries it
  # compiles for the browser
  emscripten nodejs npm chromium dpkg-dev
  # the ranking server: HTTP (Boost.Beast), JSON, its two stores, hashes and
  # compression; its tests (Python) run a private PostgreSQL
  libboost-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libssl-dev zlib1g-dev
  postgresql python3
)
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

# The browser build compiles zlib and libpng from Debian's own source
# packages, so apt needs to know where the sources are.
source_list=/etc/apt/sources.list.d/kadrix-sources.sources
updated=0
if [ ! -f "$source_list" ]; then
  echo "adding Debian's source packages to apt ($source_list)"
  printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm' \
    'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
    "${sudo_cmd[@]}" tee "$source_list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -qq
  updated=1
fi

missing=()
for p in "${packages[@]}"; do
  # A Node.js package that brings npm with it stands for Debian's npm.
  if [ "$p" = npm ] && command -v npm >/dev/null; then continue; fi
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  ((updated)) || "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The browser tests' own packages, as the lock file has them.
if [ -f package-lock.json ] && ! npm ls --silent >/dev/null 2>&1; then
  echo "installing the browser tests' npm packages"
  npm ci --silent --no-audit --no-fund
fi
