#!/usr/bin/env bash
# The soak: kadrix-headless's bot plays GAMES games with its chance seeded by
# SEED, the game's arguments after them. It fails on any exit status but 0
# (a sanitizer's report, a failed invariant check: 70), on anything written
# to the standard error stream, and on a report that lacks a game; a hang is
# the test's time limit. What it prints last is the total and the timedemo's
# speed.
#
#   bash tests/soak/soak.sh build-sanitize/kadrix-headless 100 1 /L5 /Q
set -u
if [ $# -lt 3 ]; then
  echo "usage: soak.sh KADRIX_HEADLESS GAMES SEED [GAME ARGUMENTS...]" >&2
  exit 2
fi
bin=$1 games=$2 seed=$3
shift 3
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$bin" --bot "$seed" --games "$games" --timedemo -- "$@" >"$out" 2>"$err"
status=$?
tail -n 2 "$out"
failed=0
if [ "$status" -ne 0 ]; then
  echo "soak: kadrix-headless ended with status $status"
  failed=1
fi
if [ -s "$err" ]; then
  echo "soak: on the standard error stream:"
  cat "$err"
  failed=1
fi
played=$(grep -c '^game [0-9]*: ' "$out")
if [ "$played" -ne "$games" ]; then
  echo "soak: $played games of $games reported"
  failed=1
fi
exit $failed
