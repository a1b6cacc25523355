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

# How many times the game's main thread has gone to sleep: it naps between
# its looks at the window's events, in play and away from the focus alike,
# and never while the machine holds it back.
naps() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null || echo 0; }

# Waits up to 30 s for the screen to stay the same for 3.5 s of the game's
# running (half seconds in which it napped; those in which the machine held
# it back do not count); the copies away_1 and away_2 are the first and last
# look. The game takes in the loss of the focus at its next look at the
# window's events, which a slow machine may make late; until then the enemy
# chain moves every frame.
screen_stands_still() {
  local deadline=$((SECONDS + 30)) halves=0 naps_then naps_now
  keep_screen away_1
  naps_then=$(naps)
  while [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.5
    keep_screen away_2
    naps_now=$(naps)
    if ! cmp -s "$work/away_1" "$work/away_2"; then
      keep_screen away_1
      halves=0
    elif [ "$naps_now" -ge $((naps_then + 3)) ]; then
      halves=$((halves + 1))
      [ "$halves" -ge 7 ] && return 0
    fi
    naps_then=$naps_now
  done
  return 1
}

# True once the screen differs from the copy away_2.
screen_moved_on() {
  keep_screen back
  ! cmp -s "$work/away_2" "$work/back"
}

# True once the cut (colour 14, #FFFF88, as the HUD's lives) has grown
# beyond N pixels.
cut_beyond() { [ "$(count_colour ffff88)" -gt "$1" ]; }

start_display
build_focus_taker
# The game's timing log, written as it ends, tells when its time stood still.
export KADRIX_TIMING_LOG="$work/timing.log"
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
xdotool keydown space sleep 0.25 keyup space
wait_for_colour cc00cc 5000 "the playfield frame"
# A short cut up from the start block: the player stands in the open field.
before=$(count_colour ffff88)
hold Up 0.4
within 30 cut_beyond "$before" || fail "Up held drew no cut within 30 s ($(colour_counts), $before before)"
note_step "a cut drawn"
"$work/take_focus" || fail "could not take the focus away"
screen_stands_still || fail "the game ran on while the window was away from the focus: no 3.5 s of a still screen in 30 s"
note_step "the screen stood still for 3.5 s"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended while away from the focus"
xdotool windowfocus --sync "$window" || fail "could not give the focus back"
within 30 screen_moved_on || fail "the game did not play on within 30 s of the focus coming back"
note_step "the game plays on"
wait_for_colour cc00cc 5000 "the playfield after the focus came back"
# STOP held: the game senses it once a frame, and not while a spark flies
# (the player has stood still in the cut for a while).
xdotool keydown F12
game_ends_within 30
xdotool keyup F12
[ -z "$game_pid" ] || fail "STOP after the focus came back: the game still runs 30 s later ($(colour_counts))"
[ "$game_status" -eq 0 ] || fail "STOP after the focus came back: exit status $game_status, expected 0"
# The screen stood still because the game's time did, and not because the
# machine held the game back: it noted a time away from the focus of 3 s
# at least.
longest=$(awk '$1 == "away" && $3 - $2 > most { most = $3 - $2 } END { printf "%.1f", most / 1e6 }' \
  "$work/timing.log" 2>/dev/null)
awk -v s="${longest:-0}" 'BEGIN { exit !(s >= 3) }' ||
  fail "the game noted ${longest:-no} s away from the focus, not 3 s at least"
echo "PASS: away from the focus the screen stood still for 3 s, and the game played on with the focus"
