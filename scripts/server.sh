#!/usr/bin/env bash
# The world ranking on this machine: installs what is missing, builds the
# game's page (build-web/) and the server (build/), and serves the page,
# the ranking's pages and the API on 127.0.0.1, with its SQLite database in
# server-data/ (docs/server.md).
#
#   bash scripts/server.sh [PORT] [kadrix-server options...]   (port 8080 unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
port=8080
case "${1:-}" in
  "" | -*) ;;
  *[!0-9]*)
    echo "usage: bash scripts/server.sh [PORT] [kadrix-server options...]" >&2
    exit 2
    ;;
  *)
    port=$1
    shift
    ;;
esac

bash scripts/install-deps.sh
bash scripts/web.sh --build-only
jobs=$(nproc)
((jobs <= 8)) || jobs=8
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs" --target kadrix-server kadrix-verify

user=()
# The server will not run as root: it becomes an unprivileged user.
if [ "$(id -u)" -eq 0 ]; then
  user=(--user "${KADRIX_SERVER_USER:-nobody}")
  echo "server.sh: started as root; the server runs as ${user[1]}"
fi
exec build/kadrix-server --port "$port" --data server-data --web build-web/page "${user[@]}" "$@"
