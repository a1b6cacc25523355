#!/usr/bin/env bash
# PrintScreen with real X key events: it saves the title screen as a
# 640 x 400 PNG whose pixels are the headless runner's picture of the same
# screen, a second press beside it never over it, and in a folder the game
# may not write to the failure is said on the terminal and play goes on.
# Usage: screenshot.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"
command -v compare >/dev/null || fail "ImageMagick is not installed (apt-get install imagemagick)"
headless="$(dirname "$game")/kadrix-headless"

# The title of Bob as the headless runner sees it: the run ends at the title,
# where the game waits for a key the script does not have.
"$headless" --end "$work/expected" -- Bob >/dev/null 2>&1
[ -s "$work/expected.png" ] || fail "the headless runner wrote no picture of the title"

# How many screenshots the folder holds (each written whole under another
# name, then renamed).
shots_in() { find "$1" -maxdepth 1 -name 'KADRIX-*.png' | wc -l; }
has_shots() { [ "$(shots_in "$1")" -ge "$2" ]; }

# Waits until the folder holds N screenshots, for up to 30 s.
wait_for_shots() {
  within 30 has_shots "$1" "$2" || fail "$(shots_in "$1") screenshots in $1 after 30 s, expected $2"
  note_step "$2 screenshots"
}

start_display
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
wait_for_colour ffff88 1000 "the title's HIT SPACE to START"
# The window is twice the picture; the screenshot is the picture itself.
xdotool key Print
wait_for_shots "$work" 1
xdotool key Print
wait_for_shots "$work" 2
sleep 0.5
for shot in "$work"/KADRIX-*.png; do
  name=$(basename "$shot")
  [[ "$name" =~ ^KADRIX-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png$ ]] || fail "a screenshot named $name"
  size=$(identify -format '%wx%h' "$shot") || fail "$name is no picture"
  [ "$size" = 640x400 ] || fail "$name is $size, not 640x400"
  differ=$(compare -metric AE "$shot" "$work/expected.png" null: 2>&1)
  [ "$differ" = 0 ] || fail "$name differs from the headless runner's title in $differ pixels"
done
xdotool key Escape
expect_exit 0 30 "ESC at the title after the screenshots"

# A folder the game may not write to, as an unprivileged player.
as_player=()
[ "$(id -u)" -eq 0 ] && as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
chmod 755 "$work"
mkdir -p "$work/locked" "$work/player-data" "$work/player-runtime"
chmod 700 "$work/player-runtime"
[ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$work/player-data" "$work/player-runtime"
chmod 555 "$work/locked"
cd "$work/locked" || fail "no locked folder"
env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/player-runtime" XDG_DATA_HOME="$work/player-data" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/player-runtime/no-bus" SDL_AUDIODRIVER=dummy \
  "${as_player[@]}" "$game" Bob >"$work/out" 2>&1 &
game_pid=$!
find_window
wait_for_colour 88ff88 1000 "the title KADRIX in the locked folder"
xdotool key Print
within 30 grep -q "cannot save the screenshot" "$work/out"
grep -q "^KADRIX: cannot save the screenshot in $work/locked/: Permission denied\$" "$work/out" ||
  fail "the failed screenshot was not said on the terminal"
[ -z "$(ls -A "$work/locked")" ] || fail "the failed screenshot left files: $(ls -A "$work/locked")"
xdotool key Return
wait_for_colour cc00cc 5000 "the playfield after the failed screenshot"
xdotool key F12
expect_exit 0 30 "STOP in play after the failed screenshot"
echo "PASS: PrintScreen saved the title as the headless runner's 640x400 picture, twice side by side; a locked folder was said and play went on"
