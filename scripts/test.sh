#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors, and runs
# every test: once in the normal build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the browser build's tests (the unit tests
# and the headless runner under node, the page in chromium), and every
# fuzzer for a short while.
# Every stage runs even when an earlier one failed, so that one log tells all;
# the exit status is 1 when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed_stages=()

# Runs the tests of one build directory: the unit and program tests in
# parallel, then the desktop tests (a real X window, audio and clock) one by
# one. A desktop test that fails is run once more, and both tries stay in the
# log, so that a failure shows even when the second try passes; a test that
# fails twice fails the run.
run_tests() {
  local dir=$1 status=0
  # Each run's tests keep their scratch folders in a folder of the run's own,
  # so that two builds tested at once (or two checkouts on one machine) never
  # share a folder name.
  local scratch
  scratch=$(mktemp -d)
  # sticky and open to all, as /tmp is: some tests run as an unprivileged user
  chmod 1777 "$scratch"
  export TEST_TMPDIR=$scratch/
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE desktop | tee -a "$log" || status=1
  # The list is read whole: grep -q would stop reading at the first match and
  # leave ctest writing into a closed pipe, failing the pipeline.
  if ctest --test-dir "$dir" -N -L desktop | grep 'Test *#' >/dev/null; then
    ctest --test-dir "$dir" --output-on-failure -L desktop --repeat until-pass:2 |
      tee -a "$log" || status=1
  fi
  rm -rf "$scratch"
  unset TEST_TMPDIR
  return $status
}

echo "== build (warnings as errors)"
if cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKADRIX_WERROR=ON >/dev/null &&
  cmake --build build -j "$jobs"; then
  echo "== tests"
  run_tests build || failed_stages+=("tests")
else
  failed_stages+=("build")
fi

echo "== tests under ASan and UBSan"
if cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKADRIX_WERROR=ON \
  -DKADRIX_SANITIZE=ON -DKADRIX_BENCH=OFF >/dev/null &&
  cmake --build build-sanitize -j "$jobs"; then
  UBSAN_OPTIONS=print_stacktrace=1 run_tests build-sanitize || failed_stages+=("sanitizer tests")
else
  failed_stages+=("sanitizer build")
fi

# The browser build: its unit tests under node, its runner against the
# native one (built above), and the page in Debian's chromium.
echo "== the browser build and its tests"
if bash scripts/web.sh --build-only; then
  ctest --test-dir build-web --output-on-failure -j "$jobs" -L node | tee -a "$log" ||
    failed_stages+=("browser build's unit tests")
  node --test tests/web/ | tee -a "$log" || failed_stages+=("browser tests")
else
  failed_stages+=("browser build")
fi

if [ -f fuzz/run.sh ]; then
  echo "== fuzzers"
  bash fuzz/run.sh || failed_stages+=("fuzzers")
fi

# Every test run together, as one closing line.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
  /^# pass [0-9]+$/ { total += $3 }
  /^# fail [0-9]+$/ { failed += $3; total += $3 }
  END { printf "all runs: %d passed, %d failed\n", total - failed, failed }' "$log"
if ((${#failed_stages[@]})); then
  echo "FAILED: ${failed_stages[*]}"
  exit 1
fi
