#!/usr/bin/env bash
# The window's keys with real X key events: Ctrl and - or + step the window
# through whole multiples of 640 x 400 (from twice the size to once and back),
# F10 gives the 4:3 shape at the same multiple, and kadrix.ini keeps what was
# chosen, so the next start opens the same window.
# Usage: window_size.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

size_is() {
  size=$(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/^ *Geometry: //p')
  [ "$size" = "$1" ]
}

# Waits up to 30 s for the window to be WxH.
expect_size() {
  local size=
  within 30 size_is "$1" || fail "$2: the window is $size after 30 s, expected $1"
  note_step "$2: $1"
}

# Waits up to 30 s for kadrix.ini to hold the line (the game writes it anew
# after the change of the window).
expect_setting() {
  within 30 grep -qx "$1" "$work/data/kadrix/kadrix.ini" 2>/dev/null ||
    fail "$2: kadrix.ini has no line \"$1\" after 30 s: $(cat "$work/data/kadrix/kadrix.ini" 2>&1)"
}

start_display
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
expect_size 1280x800 "the window as it opens"
xdotool key ctrl+minus
expect_size 640x400 "Ctrl and -"
expect_setting "scale = 1" "Ctrl and -"
xdotool key ctrl+plus
expect_size 1280x800 "Ctrl and +"
expect_setting "scale = 2" "Ctrl and +"
xdotool key F10
expect_size 1280x960 "F10"
expect_setting "aspect = 4:3" "F10"
# The title is still drawn, now in the 4:3 shape.
wait_for_colour 88ff88 1000 "the title after F10"
xdotool key Escape
expect_exit 0 30 "ESC at the title"

start_game Bob
find_window
expect_size 1280x960 "the next start"
# The game has taken in its focus before the key: a key already down at the
# focus-in is no press.
wait_for_colour 88ff88 1000 "the title of the next start"
xdotool key Escape
expect_exit 0 30 "ESC at the title of the next start"
echo "PASS: Ctrl and - and + stepped the window by whole multiples, F10 gave 4:3, kadrix.ini kept both"
