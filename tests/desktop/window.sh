#!/usr/bin/env bash
# The desktop game in a real X window: the name prompt takes typed keys, the
# title screen draws, and ESC at the title ends the program with status 0.
# Usage: window.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

start_display
start_game
find_window
# The name prompt is white console text (colour 7 of the console, #BBBBBB
# or brighter): wait for it before typing.
wait_for_colour ffffff 200 "the name prompt"
xdotool type --delay 30 "Ann"
xdotool key Return
# The title: "KADRIX" in colour 10 over its shadow, "HIT SPACE to START" in 14.
wait_for_colour 88ff88 1000 "the title KADRIX"
wait_for_colour ffff88 1000 "the title's HIT SPACE to START"
xdotool key Escape
expect_exit 0 30 "ESC at the title"
echo "PASS: the name prompt took the typed name, the title drew, ESC ended with status 0"
