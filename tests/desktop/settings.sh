#!/usr/bin/env bash
# kadrix.ini with real X key events: a binding in [keys] takes effect (with
# ESC bound to Q, Escape at the title does nothing and Q ends the program),
# and a malformed file still starts the game with the defaults, each bad line
# named on the terminal.
# Usage: settings.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

settings="$work/data/kadrix/kadrix.ini"
mkdir -p "$work/data/kadrix"
start_display

printf '[keys]\nESC = Q\n' >"$settings"
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
xdotool key Escape
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "Escape still ended the program with ESC bound to Q"
wait_for_colour 88ff88 1000 "the title after Escape"
xdotool key q
expect_exit 0 30 "Q, bound to ESC, at the title"

# Lines of every kind of fault, and one good line among them.
printf '%s\r\n' '[window]' 'scale = huge' 'fullscreen' '[sound]' 'volume = 11' \
  '[colours]' 'green = red' '[keys]' 'UP = No Such Key' 'ESC = F10' 'SPACE = Escape' \
  '[gamepad]' 'stick = middle' 'RETURN = z' 'JUMP = a' 'SPACE = b' >"$settings"
printf '\xff\xfe\x00garbage\n' >>"$settings"
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title with a malformed kadrix.ini"
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = 1280x800 ] || fail "a malformed scale gave a window of $size, not the default 1280x800"
for line in 2 3 5 6 9 10 11 13 14 15 16 17; do
  grep -q "kadrix.ini line $line: " "$work/out" || fail "line $line of the malformed file was not named"
done
# In the order of the file, the bindings taken twice (lines 11 and 16, found
# once the whole file is read) among them.
named=$(sed -n 's/.*kadrix\.ini line \([0-9]*\): .*/\1/p' "$work/out" | tr '\n' ' ')
in_order=$(printf '%s\n' $named | sort -n | tr '\n' ' ')
[ "$named" = "$in_order" ] || fail "the bad lines were named in the order $named"
xdotool key Escape
expect_exit 0 30 "ESC at the title with a malformed kadrix.ini"
echo "PASS: a binding in kadrix.ini took effect, and a malformed file started the game with every bad line named"
