#!/usr/bin/env bash
# Builds the file-reader fuzzers with clang (ASan and UBSan on) in build-fuzz
# and runs each for a short, bounded time. Exits non-zero when one finds a
# crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKADRIX_FUZZ=ON -DKADRIX_SANITIZE=ON -DKADRIX_DESKTOP=OFF -DKADRIX_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_ranking_reader fuzz_suspend_reader

for reader in ranking suspend; do
  echo "== fuzzing the $reader reader for ${seconds}s"
  # The corpus grows in the build directory; the seeds in fuzz/corpus stay as they are.
  work=build-fuzz/corpus-$reader
  mkdir -p "$work"
  cp -n fuzz/corpus/$reader/* "$work"/ 2>/dev/null || true
  "build-fuzz/fuzz_${reader}_reader" -max_total_time="$seconds" -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/crash-$reader-" "$work"
done
