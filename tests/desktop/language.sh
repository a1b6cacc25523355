#!/usr/bin/env bash
# The game's texts in English on the desktop, with real X key events:
# "[game] language = en" in kadrix.ini shows the name prompt in English, the
# very picture of the headless runner's --english, and kadrix.ini keeps it
# when the game writes the file anew; --english (which the game never sees)
# shows the suspend dialog in English and its recording says so; a language
# the game has not is named on the terminal and the game speaks Japanese.
# Usage: language.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"
command -v compare >/dev/null || fail "ImageMagick is not installed (apt-get install imagemagick)"
golden="$(dirname "$0")/../golden"
settings="$work/data/kadrix/kadrix.ini"
mkdir -p "$work/data/kadrix"

# Takes a screenshot with PrintScreen and compares it with a golden picture.
shot_is() {
  local before
  before=$(find "$work" -maxdepth 1 -name 'KADRIX-*.png' | wc -l)
  xdotool key Print
  for _ in $(seq 100); do
    [ "$(find "$work" -maxdepth 1 -name 'KADRIX-*.png' | wc -l)" -gt "$before" ] && break
    sleep 0.1
  done
  sleep 0.3
  local shot
  shot=$(find "$work" -maxdepth 1 -name 'KADRIX-*.png' -newer "$work/display" | sort | tail -1)
  [ -n "$shot" ] || fail "no screenshot of $2"
  local differ
  differ=$(compare -metric AE "$shot" "$golden/$1" null: 2>&1)
  [ "$differ" = 0 ] || fail "$2 differs from tests/golden/$1 in $differ pixels"
  rm -f "$shot"
}

start_display

printf '[game]\nlanguage = en\n' >"$settings"
start_game
find_window
sleep 1
shot_is name_prompt_en.png "the name prompt with language = en"
xdotool type Bob
xdotool key Return
wait_for_colour 88ff88 1000 "the title after the English prompt"
# F10 changes the aspect and writes kadrix.ini: the language stays.
xdotool key F10
for _ in $(seq 50); do grep -q '^aspect = 4:3' "$settings" && break; sleep 0.1; done
grep -q '^aspect = 4:3' "$settings" || fail "F10 did not write kadrix.ini"
grep -q '^language = en$' "$settings" || fail "kadrix.ini lost the language: $(cat "$settings")"
xdotool key F10
xdotool key Escape
expect_exit 0 10 "ESC at the title in English"

rm -f "$settings"
rm -rf "$work/KADRIX.REC"
start_game --english Bob
find_window
wait_for_colour 88ff88 1000 "the title with --english"
xdotool key Return
wait_for_colour cc00cc 5000 "the playfield frame"
xdotool keydown Escape sleep 0.3 keyup Escape
sleep 1
shot_is suspend_en.png "the suspend dialog with --english"
xdotool key Escape
expect_exit 0 10 "ESC in the English dialog"
rec=$(find "$work/KADRIX.REC" -name '*.rec' | head -1)
[ -n "$rec" ] || fail "no recording of the English game"
grep -q '^# args Bob$' "$rec" || fail "the game saw other arguments: $(grep '^# args' "$rec")"
grep -q '^# language en$' "$rec" || fail "the recording does not say English: $(head -8 "$rec")"

printf '[game]\nlanguage = fr\n' >"$settings"
start_game
find_window
sleep 1
shot_is name_prompt.png "the name prompt with a language the game has not"
grep -q 'kadrix.ini line 2: .*the language is ja' "$work/out" || fail "language = fr was not named"
xdotool key Return
wait_for_colour 88ff88 1000 "the title after the Japanese prompt"
xdotool key Escape
expect_exit 0 10 "ESC at the title in Japanese"
echo "PASS: language = en and --english showed the English prompt and dialog as the runner does, kept in kadrix.ini and in the recording; language = fr was named and left the Japanese"
