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

# The game's screenshots in the scratch folder (written whole under another
# name, then renamed).
shots() { find "$work" -maxdepth 1 -name 'KADRIX-*.png'; }
shot_saved() { [ -n "$(shots)" ]; }

# Takes screenshots with PrintScreen until one is the golden picture, for up
# to 30 s: the game may draw the screen late on a slow machine, and a screen
# that is not the golden one never becomes it.
shot_is() {
  local deadline=$((SECONDS + 30)) taken=0 shot differ
  for (( ; ; )); do
    rm -f "$work"/KADRIX-*.png
    xdotool key Print
    within 30 shot_saved || fail "no screenshot of $2 within 30 s of PrintScreen"
    shot=$(shots | head -1)
    taken=$((taken + 1))
    differ=$(compare -metric AE "$shot" "$golden/$1" null: 2>&1)
    if [ "$differ" = 0 ]; then
      note_step "$2 is tests/golden/$1 (screenshot $taken)"
      rm -f "$shot"
      return 0
    fi
    [ "$SECONDS" -lt "$deadline" ] ||
      fail "$2 differs from tests/golden/$1 in $differ pixels (the last of $taken screenshots in 30 s)"
    sleep 0.5
  done
}

start_display

printf '[game]\nlanguage = en\n' >"$settings"
start_game
find_window
# The prompt, white console text, takes keys once it shows (PrintScreen
# before it may be lost as the game starts).
wait_for_colour ffffff 200 "the name prompt in English"
shot_is name_prompt_en.png "the name prompt with language = en"
xdotool type Bob
xdotool key Return
wait_for_colour 88ff88 1000 "the title after the English prompt"
# F10 changes the aspect and writes kadrix.ini: the language stays.
xdotool key F10
within 30 grep -q '^aspect = 4:3' "$settings" || fail "F10 did not write kadrix.ini within 30 s"
grep -q '^language = en$' "$settings" || fail "kadrix.ini lost the language: $(cat "$settings")"
xdotool key F10
xdotool key Escape
expect_exit 0 30 "ESC at the title in English"

rm -f "$settings"
rm -rf "$work/KADRIX.REC"
start_game --english Bob
find_window
wait_for_colour 88ff88 1000 "the title with --english"
xdotool key Return
wait_for_colour cc00cc 5000 "the playfield frame"
xdotool keydown Escape sleep 0.3 keyup Escape
wait_for_colour_count cc00cc -le 0 30 "the suspend dialog"
shot_is suspend_en.png "the suspend dialog with --english"
xdotool key Escape
expect_exit 0 30 "ESC in the English dialog"
rec=$(find "$work/KADRIX.REC" -name '*.rec' | head -1)
[ -n "$rec" ] || fail "no recording of the English game"
grep -q '^# args Bob$' "$rec" || fail "the game saw other arguments: $(grep '^# args' "$rec")"
grep -q '^# language en$' "$rec" || fail "the recording does not say English: $(head -8 "$rec")"

printf '[game]\nlanguage = fr\n' >"$settings"
start_game
find_window
wait_for_colour ffffff 200 "the name prompt in Japanese"
shot_is name_prompt.png "the name prompt with a language the game has not"
grep -q 'kadrix.ini line 2: .*the language is ja' "$work/out" || fail "language = fr was not named"
xdotool key Return
wait_for_colour 88ff88 1000 "the title after the Japanese prompt"
xdotool key Escape
expect_exit 0 30 "ESC at the title in Japanese"
echo "PASS: language = en and --english showed the English prompt and dialog as the runner does, kept in kadrix.ini and in the recording; language = fr was named and left the Japanese"
