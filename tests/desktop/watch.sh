#!/usr/bin/env bash
# kadrix --watch plays a recording in the window with real key events: the
# window's picture at a moment reached by playing, by a jump forward, by a
# jump back and by a frame step is kadrix-headless --snap of that moment,
# pixel for pixel; a pause holds the picture; the speed changes the pace; the
# tones heard at 1 times are the runner's --tones; the player's folder is
# left as it was; the end of a recording is the runner's end picture, and a
# bot's game recorded by the runner is watched as any other. A damaged recording plays to its last good moment and
# says what the runner says of it, and a file that is no recording opens no
# window.
# Usage: watch.sh PATH_OF_KADRIX (kadrix-headless is beside it)
set -u
source "$(dirname "$0")/desktop_helpers.bash"
headless="$(dirname "$game")/kadrix-headless"
[ -x "$headless" ] || fail "no kadrix-headless beside $game"
command -v import >/dev/null && command -v compare >/dev/null ||
  fail "ImageMagick is not installed (apt-get install imagemagick)"
golden="$(cd "$(dirname "$0")/../replays" && pwd)/desktop_three_rounds.rec"
log="$work/watch.log"

# Starts kadrix --watch FILE in the scratch folder, its notes in $log.
start_watching() {
  : >"$log"
  cd "$work" || fail "no scratch directory"
  mkdir -p -m 700 "$work/runtime"
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-bus" TMPDIR="$work/tmp" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" KADRIX_WATCH_LOG="$log" \
    "$game" --watch "$1" >"$work/out" 2>&1 &
  game_pid=$!
  find_window_named '^KADRIX - watching '
}

# True once the log has N lines (at least) matching the pattern.
noted() { [ "$(grep -cE "$1" "$log")" -ge "$2" ]; }

# Waits up to 30 s for a line of the log matching the pattern (its number
# of matches to reach N, 1 unless given) and prints the last match.
wait_for_note() {
  local pattern=$1 n=${2:-1}
  within 30 noted "$pattern" "$n" ||
    fail "the watcher noted no \"$pattern\" (x$n) within 30 s: $(tail -5 "$log")"
  note_step "noted $pattern (x$n)"
  grep -E "$pattern" "$log" | tail -1
}

# True when the window's title (then in `title`) ends with the text.
title_ends_with() {
  title=$(xdotool getwindowname "$window")
  [[ "$title" == *"$1" ]]
}

# The moment of the last picture shown.
last_shown() { grep '^shown ' "$log" | tail -1 | cut -d' ' -f3; }

# True once the window has shown moment MS or a later one.
shown_from() {
  local at
  at=$(last_shown)
  [ -n "$at" ] && [ "$at" -ge "$1" ]
}

# True when the window's picture (twice the machine's) is the picture PNG
# (640 x 400), every pixel; `differ` holds how many differ.
window_shows() {
  import -window "$window" "$work/window.png" 2>"$work/import.log" ||
    fail "no picture of the window: $(cat "$work/import.log")"
  [ "$(identify -format '%wx%h' "$work/window.png")" = 1280x800 ] ||
    fail "the window is $(identify -format '%wx%h' "$work/window.png"), not 1280x800"
  convert "$work/window.png" -sample 640x400 "$work/picture.png"
  differ=$(compare -metric AE "$work/picture.png" "$1" null: 2>&1)
  [ "$differ" = 0 ]
}

# The window's picture, once the overlay has gone (it shows for 2 s after a
# key; a slow machine may take it away late), is the runner's snapshot of
# moment MS of the recording (the golden one unless given), every pixel.
window_is_snapshot() {
  local ms=$1 what=$2 recording=${3:-$golden}
  rm -f "$work/runner/snap-$ms.png"
  (cd "$work/runner" && "$headless" --replay "$recording" --snap "$ms:snap-$ms" >/dev/null 2>&1)
  [ -s "$work/runner/snap-$ms.png" ] || fail "the runner took no snapshot at $ms"
  sleep 2
  within 30 window_shows "$work/runner/snap-$ms.png" ||
    fail "$what: the window at $ms differs from the runner's snapshot in $differ pixels, 30 s on"
  note_step "$what $ms: the runner's snapshot"
}

# How fast the shown moments move against real time between two log lines:
# the slope of the line fitted through every picture shown, so that one
# present that a busy machine held back does not sway it.
pace_between() {
  awk -v from="$1" -v to="$2" 'NR > from && NR <= to && $1 == "shown" {
      if (!n++) { us0 = $2; ms0 = $3 }
      x = ($2 - us0) / 1000; y = $3 - ms0
      sx += x; sy += y; sxx += x * x; sxy += x * y }
    END {
      d = n * sxx - sx * sx
      if (n < 2 || d == 0) print 0; else printf "%.2f\n", (n * sxy - sx * sy) / d }' "$log"
}

start_display
mkdir -p "$work/runner" "$work/tmp"

# --- a moment reached by playing, with its tones -----------------------------
start_watching "$golden"
# The first round's tune begins at about 3.8 s; five seconds hold some notes.
within 60 shown_from 5000 || fail "the window showed no moment from 5 s on within 60 s: $(tail -3 "$log")"
xdotool key space
played=$(wait_for_note '^paused ' | cut -d' ' -f2)
[ "$played" -ge 3000 ] || fail "paused at $played ms, expected some seconds in"
window_is_snapshot "$played" "played to"

# The tones heard until the pause are the runner's, in order and in time.
(cd "$work/runner" && "$headless" --replay "$golden" --tones tones.txt >/dev/null 2>&1)
awk '/^paused /{exit} /^[0-9]+ (on|off|beep)/' "$log" >"$work/heard.txt"
heard=$(wc -l <"$work/heard.txt")
[ "$heard" -ge 4 ] || fail "only $heard tones heard in the first $played ms"
head -n "$heard" "$work/runner/tones.txt" | cmp -s - "$work/heard.txt" ||
  fail "the tones heard differ from the runner's: $(diff <(head -n "$heard" "$work/runner/tones.txt") "$work/heard.txt" | head -5)"
missed=$(awk -v before=$((played - 1000)) -v n="$heard" 'NR > n && $1 < before' "$work/runner/tones.txt" | head -1)
[ -z "$missed" ] || fail "the tone \"$missed\" before the pause at $played was not heard"

# --- the pause holds ---------------------------------------------------------
import -window "$window" "$work/held-1.png"
sleep 1
import -window "$window" "$work/held-2.png"
differ=$(compare -metric AE "$work/held-1.png" "$work/held-2.png" null: 2>&1)
[ "$differ" = 0 ] || fail "a paused picture changed in $differ pixels"
[ "$(last_shown)" = "$played" ] || fail "paused at $played, the window went on to $(last_shown)"

# --- a jump forward, a jump back, a frame -------------------------------------
jumps=$(grep -c '^jump ' "$log")
xdotool key Right Right
ahead=$(wait_for_note '^jump ' $((jumps + 2)) | cut -d' ' -f3)
[ "$ahead" -eq $((played + 20000)) ] || fail "two jumps forward from $played went to $ahead"
window_is_snapshot "$ahead" "jumped forward to"
xdotool key Left
back=$(wait_for_note '^jump ' $((jumps + 3)) | cut -d' ' -f3)
[ "$back" -eq $((played + 10000)) ] || fail "a jump back from $ahead went to $back"
window_is_snapshot "$back" "jumped back to"
shown_before=$(grep -c '^shown ' "$log")
xdotool key period
wait_for_note '^shown ' $((shown_before + 1)) >/dev/null
frame=$(last_shown)
[ "$frame" -gt "$back" ] && [ "$frame" -le $((back + 5000)) ] ||
  fail "one frame forward from $back went to $frame"
window_is_snapshot "$frame" "one frame forward to"
title=$(xdotool getwindowname "$window")
[[ "$title" =~ ^"KADRIX - watching Bob 3 - "[0-9]+:[0-9]{2}" / 0:49 x1"$ ]] ||
  fail "the window's title is \"$title\""

# --- the pace at 1 and at 4 times ----------------------------------------------
xdotool key Home
wait_for_note '^jump [0-9]+ 0 ' >/dev/null
playing=$(grep -c '^playing ' "$log")
xdotool key space
wait_for_note '^playing ' $((playing + 1)) >/dev/null
sleep 0.3
one_from=$(wc -l <"$log")
sleep 2
one_to=$(wc -l <"$log")
xdotool key Up Up
wait_for_note '^speed x4' >/dev/null
sleep 0.3
four_from=$(wc -l <"$log")
sleep 2
four_to=$(wc -l <"$log")
one=$(pace_between "$one_from" "$one_to")
four=$(pace_between "$four_from" "$four_to")
awk -v p="$one" 'BEGIN { exit !(p >= 0.85 && p <= 1.15) }' || fail "at 1 times the game ran at $one"
awk -v p="$four" 'BEGIN { exit !(p >= 3.4 && p <= 4.6) }' || fail "at 4 times the game ran at $four"
within 30 title_ends_with " x4" || fail "at 4 times the title is \"$title\""
xdotool key Escape
expect_exit 0 30 "ESC while watching"
[ -z "$(ls -A "$work/tmp")" ] || fail "the watched game's folder was left behind: $(ls -A "$work/tmp")"
[ ! -e "$work/KADRIX.SCR" ] || fail "watching wrote the player's ranking"
[ ! -e "$work/KADRIX.REC" ] || fail "watching recorded a game of its own"

# --- a recording in English is watched in English, to its very end ---------------
# The round begins, then ESC opens the suspend dialog, where the recording ends.
printf '1500 down RETURN\n1550 up RETURN\n3000 down ESC\n3050 up ESC\n' >"$work/english.script"
(cd "$work/runner" && "$headless" --english --script "$work/english.script" \
  --record "$work/english.rec" -- Bob >/dev/null 2>&1
  "$headless" --replay "$work/english.rec" --end english-end >/dev/null 2>&1)
grep -qx '# language en' "$work/english.rec" || fail "the runner's English recording says no language"
start_watching "$work/english.rec"
xdotool key End
wait_for_note '^end ' >/dev/null
sleep 2
within 30 window_shows "$work/runner/english-end.png" ||
  fail "the English recording's end differs from the runner's end picture in $differ pixels, 30 s on"
xdotool key Escape
expect_exit 0 30 "ESC while watching the English recording"

# --- the bot's game, recorded by the runner, is watched as any other --------------
(cd "$work/runner" && "$headless" --bot 3 --until 60000 --record "$work/bot.rec" >/dev/null 2>&1)
start_watching "$work/bot.rec"
xdotool key space
wait_for_note '^paused ' >/dev/null
jumps=$(grep -c '^jump ' "$log")
xdotool key shift+Right
wait_for_note '^jump ' $((jumps + 1)) >/dev/null
bot_at=$(last_shown)
[ "$bot_at" -gt 50000 ] || fail "a minute on in the bot's game went to $bot_at"
xdotool key Left
bot_back=$(wait_for_note '^jump ' $((jumps + 2)) | cut -d' ' -f3)
[ "$bot_back" -eq $((bot_at - 10000)) ] || fail "10 s back from $bot_at in the bot's game went to $bot_back"
window_is_snapshot "$bot_back" "the bot's game at" "$work/bot.rec"
xdotool key Escape
expect_exit 0 30 "ESC while watching the bot"

# --- damaged recordings ---------------------------------------------------------
lines=$(wc -l <"$golden")
head -n $((lines / 2)) "$golden" >"$work/cut.rec"
# A key's time a millisecond late, half-way through.
awk -v half=$((lines / 2)) 'NR > half && !done && $2 == "down" { $1 += 1; done = 1 } { print }' \
  "$golden" >"$work/late.rec"
for damaged in cut late; do
  said=$("$headless" --replay "$work/$damaged.rec" 2>&1 >/dev/null | sed -n 's/^kadrix-headless: //p')
  [ -n "$said" ] || fail "the runner says nothing of $damaged.rec"
  start_watching "$work/$damaged.rec"
  xdotool key End
  last=$(wait_for_note '^end ' | cut -d' ' -f2)
  within 30 grep -q "^KADRIX: " "$work/out"
  grep -qxF "KADRIX: $work/$damaged.rec: $said" "$work/out" ||
    fail "$damaged.rec: the watcher did not say \"$said\""
  # The title says it at the next picture shown, which may come late.
  within 30 title_ends_with " - $said" ||
    fail "$damaged.rec: the title \"$title\" does not say \"$said\" within 30 s"
  # Back and forth from the end is a jump like any other.
  xdotool key Left
  wait_for_note "^jump $last $((last - 10000)) " >/dev/null
  xdotool key Escape
  expect_exit 0 30 "ESC after the damaged $damaged.rec"
done

printf 'not a recording\n' >"$work/junk.rec"
"$game" --watch "$work/junk.rec" >"$work/out" 2>&1
status=$?
[ "$status" -eq 2 ] || fail "a file that is no recording: exit status $status, expected 2"
grep -q "^KADRIX: recording $work/junk.rec: " "$work/out" || fail "a file that is no recording was not said"
"$game" --watch "$work/missing.rec" >"$work/out" 2>&1
[ $? -eq 2 ] && grep -q "^KADRIX: cannot read the recording $work/missing.rec: No such file" "$work/out" ||
  fail "a missing recording was not said"
echo "PASS: the watched window at $played (played), $ahead (forward), $back (back), $frame (a frame) is the runner's snapshot; a pause holds; 1x ran at $one, 4x at $four; $heard tones heard as the runner's; the English end as the runner ends it; the bot's game at $bot_back; damaged recordings said as the runner says"
