#!/usr/bin/env bash
# A key already held when the window gains the focus is no press: the player
# who closes another window with ESC and lands in the game does not quit at
# the title, and a key held into the window types nothing until it is
# pressed again. A press once the window has the focus plays as ever.
# Usage: focus_held_key.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

start_display
build_focus_taker
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
"$work/take_focus" || fail "could not take the focus away"
sleep 0.5
# ESC goes down in another window, and is still held as the focus comes back
# (the X server tells the window which keys are down).
xdotool keydown Escape
sleep 0.3
xdotool windowfocus --sync "$window" || fail "could not give the focus back"
sleep 1
xdotool keyup Escape
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "an ESC held as the window gained the focus quit at the title"
wait_for_colour 88ff88 1000 "the title after the focus came back"
xdotool keydown space sleep 0.25 keyup space
wait_for_colour cc00cc 5000 "the playfield frame: SPACE pressed with the focus starts the game"
xdotool key F12
expect_exit 0 30 "STOP in play"
echo "PASS: an ESC held into the window typed nothing; SPACE pressed in it started the game"
