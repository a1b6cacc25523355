#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test: once in the normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the file-reader fuzzers for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

echo "== build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRIX_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs" | tee -a "$log"

echo "== tests under ASan and UBSan"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKADRIX_WERROR=ON \
  -DKADRIX_SANITIZE=ON -DKADRIX_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" | tee -a "$log"

if [ -f fuzz/run.sh ]; then
  echo "== fuzzers"
  bash fuzz/run.sh
fi

# Both test runs together, as one closing line.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
  END { printf "all runs: %d passed, %d failed\n", total - failed, failed }' "$log"
