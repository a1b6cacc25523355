#!/usr/bin/env bash
# Builds the fuzzers with clang (ASan, UBSan and the invariant checks on) in
# build-fuzz and runs each for a bounded time, two at a time, then prints one
# line per fuzzer: the inputs it ran and whether it found a crash. Exits
# non-zero when one did; the input that crashed is kept in build-fuzz.
#
#   bash fuzz/run.sh                  # every fuzzer for 20 s (FUZZ_SECONDS)
#   bash fuzz/run.sh 600 console      # a long run of one of them
#
# Fuzzers: ranking suspend panic_text command_line notes console script.
# FUZZ_JOBS sets how many run at once (default 2).
set -uo pipefail
cd "$(dirname "$0")/.."
all_targets=(ranking suspend panic_text command_line notes console script)
seconds=${FUZZ_SECONDS:-20}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
jobs=${FUZZ_JOBS:-2}

# The executable of a fuzzer, and the longest input it is given.
executable() {
  case $1 in
    ranking | suspend) echo "build-fuzz/fuzz_$1_reader" ;;
    *) echo "build-fuzz/fuzz_$1" ;;
  esac
}
max_len() {
  case $1 in
    command_line) echo 16384 ;;
    notes) echo 1024 ;;
    *) echo 8192 ;;
  esac
}

for target in "${targets[@]}"; do
  if [[ ! " ${all_targets[*]} " =~ " $target " ]]; then
    echo "fuzz/run.sh: no fuzzer named $target (there are: ${all_targets[*]})" >&2
    exit 2
  fi
done

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DKADRIX_FUZZ=ON -DKADRIX_SANITIZE=ON -DKADRIX_CHECKS=ON \
  -DKADRIX_DESKTOP=OFF -DKADRIX_BENCH=OFF >/dev/null || exit 1
build_targets=()
for target in "${targets[@]}"; do build_targets+=("$(basename "$(executable "$target")")"); done
cmake --build build-fuzz --target "${build_targets[@]}" || exit 1

# One fuzzer for the time given. The corpus grows in the build directory; the
# seeds in fuzz/corpus, crashes found earlier among them, stay as they are and
# are run first.
# Paths are absolute: some fuzzers run the game in a directory of its own.
fuzz_one() {
  local target=$1 build work options=()
  build=$(pwd)/build-fuzz
  work=$build/corpus-$target
  mkdir -p "$work"
  cp -n fuzz/corpus/"$target"/* "$work"/ 2>/dev/null
  [ -f "fuzz/$target.dict" ] && options+=(-dict="$(pwd)/fuzz/$target.dict")
  "$(executable "$target")" -max_total_time="$seconds" -max_len="$(max_len "$target")" \
    -timeout=10 -close_fd_mask=1 -print_final_stats=1 "${options[@]}" \
    -artifact_prefix="$build/crash-$target-" "$work" >"$build/log-$target.txt" 2>&1
  echo $? >"$build/status-$target"
}

echo "== fuzzing ${targets[*]} for ${seconds}s each, $jobs at a time"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  rm -f "build-fuzz/status-$target"
  fuzz_one "$target" &
done
wait

status=0
for target in "${targets[@]}"; do
  code=$(cat "build-fuzz/status-$target" 2>/dev/null || echo 1)
  log=build-fuzz/log-$target.txt
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
  if [ $code -eq 0 ]; then
    echo "$target: ${runs:-?} runs in ${seconds}s, no crash"
  else
    status=1
    artifact=$(grep -o 'Test unit written to [^ ]*' "$log" | tail -1 | cut -d' ' -f5)
    echo "$target: CRASH after ${runs:-?} runs; input kept in ${artifact:-?}; the log follows"
    tail -n 60 "$log"
  fi
done
exit $status
