#!/usr/bin/env bash
# A long soak: builds the sanitizer build (ASan, UBSan and the invariant
# checks) and lets the bot play GAMES games (default 2000), JOBS runs side by
# side (default: every core), each with a seed of its own. Prints each run's
# total and the sum of them all; fails when any run fails.
#
#   bash scripts/soak.sh 5000
set -uo pipefail
cd "$(dirname "$0")/.."
games=${1:-2000}
jobs=${2:-$(nproc)}
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKADRIX_SANITIZE=ON \
  -DKADRIX_BENCH=OFF >/dev/null && cmake --build build-sanitize -j "$jobs" --target kadrix-headless ||
  exit 1
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
per=$(((games + jobs - 1) / jobs))
for ((seed = 1; seed <= jobs; ++seed)); do
  bash tests/soak/soak.sh build-sanitize/kadrix-headless "$per" "$seed" >"$logs/$seed.log" 2>&1 &
done
failed=0
for ((seed = 1; seed <= jobs; ++seed)); do
  wait -n || failed=1
done
for ((seed = 1; seed <= jobs; ++seed)); do
  echo "seed $seed: $(grep -v '^timedemo:' "$logs/$seed.log" | tr '\n' ' ')"
done
# The totals summed, field by field, in the report's own form.
cat "$logs"/*.log | awk '/^total:/ { for (i = 2; i < NF; i += 2) { gsub(/[()]/, "", $i); sum[$i] += $(i + 1) } }
  END { printf "all: score %d level %d rounds %d clears %d deaths %d (frame %d enemy %d spark %d line %d cut %d)\n",
    sum["score"], sum["level"], sum["rounds"], sum["clears"], sum["deaths"], sum["frame"], sum["enemy"],
    sum["spark"], sum["line"], sum["cut"] }'
exit $failed
