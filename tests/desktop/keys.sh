#!/usr/bin/env bash
# Keys as a player's fingers give them, with real X key events: a tap with
# no hold at all opens the suspend dialog and the panic screen, and an arrow
# held (with the X server's auto-repeat) through three deaths and "GAME OVER"
# does not answer the ranking.
# Usage: keys.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

start_display
xset r on 2>/dev/null || true
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
xdotool key Return
# The round's frame is drawn in the margin colour 5 (#CC00CC); the dialog
# and the panic screen show the console alone, with every colour blanked.
wait_for_colour cc00cc 5000 "the playfield frame"

for key in Escape space; do
  xdotool key "$key"
  wait_for_colour_count cc00cc -le 0 30 "a tap of $key with no hold"
  xdotool key x
  wait_for_colour cc00cc 5000 "play again after the $key screen"
done

# Left held into the frame, round after round; the key's repeats go on
# through "GAME OVER" and the ranking, whose blue bar (#0000CC) shows.
xdotool keydown Left
wait_for_colour_count 0000cc -ge 5000 120 "the ranking after three deaths"
sleep 3
xdotool keyup Left
[ "$(count_colour 0000cc)" -ge 5000 ] || fail "the held arrow answered the ranking"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while the arrow was held"
xdotool key Escape
expect_exit 0 30 "ESC at the ranking"
echo "PASS: taps with no hold opened the dialog and the panic screen; a held arrow left the ranking waiting"
