#!/usr/bin/env bash
# A game played on the desktop with real key events is recorded and can be
# played again exactly: three rounds (a cut and a death each) to the ranking,
# then the window is closed. The recording is in KADRIX.REC/ under a name
# with the score and the player; kadrix-headless --replay ends on the very
# ranking screen the window showed, --verify confirms the score KADRIX.SCR
# holds, and a key time changed by one byte is no longer verified.
# Usage: record.sh PATH_OF_KADRIX (kadrix-headless is beside it)
#        KADRIX_KEEP_RECORDING=PATH record.sh ...   keeps a copy of the recording
set -u
source "$(dirname "$0")/desktop_helpers.bash"
headless="$(dirname "$game")/kadrix-headless"
[ -x "$headless" ] || fail "no kadrix-headless beside $game"
command -v import >/dev/null && command -v compare >/dev/null ||
  fail "ImageMagick is not installed (apt-get install imagemagick)"

start_display
build_closer
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
xdotool key Return
# The round's frame is drawn in the margin colour 5 (#CC00CC).
wait_for_colour cc00cc 5000 "the playfield frame"
play_three_cut_rounds

# The ranking: the recording is renamed with the score and the name, and
# ends there.
wait_for_ranked_recording
# KADRIX_KEEP_RECORDING=PATH keeps the recording (tests/replays has one).
[ -n "${KADRIX_KEEP_RECORDING:-}" ] && cp "$recording" "$KADRIX_KEEP_RECORDING"

# The same ranking screen, replayed in a folder without the desktop's ranking.
cp "$recording" "$work/ranked.rec"
mkdir "$work/replay"
(cd "$work/replay" && "$headless" --replay "$recording" --end end) >"$work/replay.log" 2>&1
status=$?
[ "$status" -eq 3 ] || fail "--replay ended with $status, not 3 (the recording ends at the ranking): $(cat "$work/replay.log")"

# The window shows it, once the game has drawn the ranking whole (late on a
# slow machine; a screen that differs otherwise never becomes it).
window_shows_replay_end() {
  import -window "$window" "$work/window.png" 2>"$work/import.log" ||
    fail "no screenshot of the window: $(cat "$work/import.log")"
  convert "$work/window.png" -sample 640x400\! "$work/window_small.png" ||
    fail "could not scale the screenshot"
  differing=$(compare -metric AE "$work/window_small.png" "$work/replay/end.png" null: 2>&1)
  [ "$differing" = "0" ]
}
within 30 window_shows_replay_end ||
  fail "the replay's ranking screen differs from the window's in $differing pixels, 30 s on ($(colour_counts))"
note_step "the window shows the replay's ranking screen"
"$work/close_window" "$window" || fail "could not send the close request"
expect_exit 0 30 "closing the window at the ranking"
# The recording replayed before the close is the one kept.
cmp -s "$recording" "$work/ranked.rec" || fail "the recording changed when the window closed"

# --verify reaches the score that KADRIX.SCR holds.
score=$(head -1 "$work/KADRIX.SCR" | awk '{ print $2 }')
verified=$("$headless" --verify "$recording")
status=$?
[ "$status" -eq 0 ] || fail "--verify exited with $status: $verified"
echo "$verified" | grep -q "score $score," || fail "--verify does not report the score $score: $verified"

# One byte of a key time changed: the last digit of the first arrow key's
# time in play, where the next event comes later.
awk '
  !done && /^[0-9]+ (down|up) (UP|DOWN|LEFT|RIGHT)$/ { candidate = NR; time = $1 }
  /^[0-9]+ / && candidate && NR > candidate && !done {
    if ($1 > time + 1 && time % 10 != 9) { pick = candidate; done = 1 } else { candidate = 0 }
  }
  { lines[NR] = $0 }
  END {
    if (!pick) exit 1
    for (i = 1; i <= NR; ++i) {
      if (i == pick) { split(lines[i], w, " "); sub(/^[0-9]+/, w[1] + 1, lines[i]) }
      print lines[i]
    }
  }' "$recording" >"$work/changed.rec" || fail "no key time to change in $recording"
cmp -l "$recording" "$work/changed.rec" | wc -l | grep -qx 1 || fail "the change is not one byte"
verified=$("$headless" --verify "$work/changed.rec")
status=$?
[ "$status" -eq 1 ] || fail "--verify of the changed recording exited with $status: $verified"
echo "PASS: the desktop game was recorded; its replay ends on the window's ranking screen, --verify confirms score $score, a changed key time is refused"
