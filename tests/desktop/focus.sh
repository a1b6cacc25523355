#!/usr/bin/env bash
# A player who leaves the window in the middle of a cut does not die
# meanwhile: while the window is away from the focus the game's time stands
# still (the enemy chain, which moves every frame, stays where it was, and
# the screen stays the same for seconds), and the game plays on once the
# focus is back.
# Usage: focus.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

# Keeps a copy of the screen as it is now.
keep_screen() { cp "$work/Xvfb_screen0" "$work/$1"; }

start_display
build_focus_taker
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
xdotool keydown space sleep 0.25 keyup space
wait_for_colour cc00cc 5000 "the playfield frame"
# A short cut up from the start block: the player stands in the open field.
xdotool keydown Up sleep 0.4 keyup Up
"$work/take_focus" || fail "could not take the focus away"
sleep 1
keep_screen away_1
sleep 3
keep_screen away_2
cmp -s "$work/away_1" "$work/away_2" || fail "the game ran on while the window was away from the focus"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while away from the focus"
xdotool windowfocus --sync "$window" || fail "could not give the focus back"
moved=
for _ in $(seq 25); do
  sleep 0.2
  keep_screen back
  cmp -s "$work/away_2" "$work/back" || {
    moved=1
    break
  }
done
[ -n "$moved" ] || fail "the game did not play on when the focus came back"
wait_for_colour cc00cc 5000 "the playfield after the focus came back"
xdotool key F12
expect_exit 0 10 "STOP after the focus came back"
echo "PASS: away from the focus the screen stood still for 3 s, and the game played on with the focus"
