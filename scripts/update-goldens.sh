#!/usr/bin/env bash
# Regenerates the golden screens of tests/golden (NAME.txt and NAME.png) from
# their case files, and what the golden replays of tests/replays produce from
# their recordings, with the built kadrix-headless. Look at every picture that
# changed before committing it.
#   scripts/update-goldens.sh [BUILD_DIR]    (default: build)
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cmake --build "$build" --target kadrix-headless kadrix_tools_tests
KADRIX_UPDATE_GOLDENS=1 "$build/kadrix_tools_tests" --gtest_filter='Golden*' --gtest_brief=1
git -C "$root" status --short -- tests/golden tests/replays
