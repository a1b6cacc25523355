#!/usr/bin/env bash
# Ways out of a game in progress, each with status 0: closing the window (as
# a window manager's close button does, with WM_DELETE_WINDOW), and the STOP
# key, as Pause or as F12.
# Usage: quit.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

# Starts a game for Bob and plays into the first round.
start_round() {
  start_game Bob
  find_window
  wait_for_colour 88ff88 1000 "the title KADRIX"
  xdotool key Return
  # The round's frame is drawn in the margin colour 5 (#CC00CC).
  wait_for_colour cc00cc 5000 "the playfield frame"
}

start_display
build_closer

start_round
"$work/close_window" "$window" || fail "could not send the close request"
expect_exit 0 30 "closing the window"

# Pause is tapped (many keyboards send its press and release at once), F12
# held as a finger holds a key. The game senses STOP once a frame, and not
# while a spark flies, so a press that falls into a spark is tried again,
# for up to 30 s.
press_stop() {
  if [ "$1" = Pause ]; then
    xdotool key Pause
  else
    xdotool keydown F12 sleep 0.2 keyup F12
  fi
  sleep 0.5
  has_ended "$game_pid"
}
for stop in Pause F12; do
  start_round
  within 30 press_stop "$stop"
  expect_exit 0 30 "STOP as $stop"
done
echo "PASS: closing the window, Pause and F12 each ended a round in play with status 0"
