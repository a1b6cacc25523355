#!/usr/bin/env bash
# A player with only a gamepad (SDL's virtual joystick, worked through the
# file KADRIX_VIRTUAL_GAMEPAD names, so its buttons come as SDL's controller
# events): A on the empty name prompt and at the title starts a game, the
# D-pad and the left stick draw a cut, B opens the dialog and Y plays on, a
# pad pulled out lets go of the held D-pad (the cut stops growing), one
# plugged in again ends the game with Back (STOP). A [gamepad] binding in
# kadrix.ini takes effect.
# Usage: gamepad.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

pad="$work/pad"
: >"$pad"
export KADRIX_VIRTUAL_GAMEPAD="$pad"
# The pad takes one line each time the game looks at its events.
pad() { printf '%s\n' "$@" >>"$pad"; }
# The cut and the captured ground are colour 14 (#FFFF88), as the HUD's
# texts are.
cut() { count_colour ffff88; }
cut_beyond() { [ "$(cut)" -gt "$1" ]; }
# Waits up to 30 s for the cut to grow beyond N pixels after WHAT.
wait_for_cut_beyond() {
  within 30 cut_beyond "$1" || fail "$2 drew no cut within 30 s: $(cut) pixels of #ffff88, $1 before"
  note_step "$2 drew a cut"
}
# Waits until the game has drawn N frames of play from now (the enemy chain
# moves every frame, so each shows as a changed screen): by then it has
# looked at the pad more than once.
frames_pass() {
  local n=$1 changes=0 deadline=$((SECONDS + 30))
  cp "$work/Xvfb_screen0" "$work/frame"
  while [ "$changes" -lt "$n" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$2: the game drew $changes frames in 30 s, not $n"
    sleep 0.05
    cmp -s "$work/Xvfb_screen0" "$work/frame" && continue
    cp "$work/Xvfb_screen0" "$work/frame"
    changes=$((changes + 1))
  done
  note_step "$2: $n frames drawn"
}

start_display
start_game
find_window
wait_for_colour ffffff 200 "the name prompt"
pad attach 'press a' 'release a'
wait_for_colour 88ff88 1000 "the title after A on the empty name"
pad 'press a' 'release a'
wait_for_colour cc00cc 5000 "the playfield after A at the title"
# Each held for a moment (held longer, the player would run into the frame).
before=$(cut)
pad 'press dpup'
sleep 0.4
pad 'release dpup'
wait_for_cut_beyond "$before" "the D-pad held up"
before=$(cut)
pad 'axis leftx -32768'
sleep 0.3
pad 'axis leftx 0'
wait_for_cut_beyond "$before" "the left stick pushed left"

pad 'press b' 'release b'
wait_for_colour_count cc00cc -le 0 30 "the dialog after B"
pad 'press y' 'release y'
wait_for_colour cc00cc 5000 "play again after Y in the dialog"

before=$(cut)
pad 'press dpup'
wait_for_cut_beyond "$before" "the D-pad held up again"
pad detach
# The frame that takes in the detach may still step; from the next on the
# player stands still, for a second and ten frames at least.
frames_pass 3 "after the pad was pulled out"
pulled=$(cut)
sleep 1
frames_pass 10 "with the pad pulled out"
[ "$(cut)" -le "$pulled" ] || fail "the cut grew on after the pad was pulled out ($pulled, then $(cut))"
kill -0 "$game_pid" 2>/dev/null || fail "the game ended when the pad was pulled out"
pad attach 'press back'
expect_exit 0 30 "Back (STOP) on a pad plugged in again"

# ESC on the Start button: B is ESC no more, types nothing and leaves the
# title waiting; Start ends the program.
mkdir -p "$work/data/kadrix"
printf '[gamepad]\nESC = start\n' >"$work/data/kadrix/kadrix.ini"
: >"$pad"
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title with ESC on Start"
pad attach 'press b' 'release b'
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "B still ended the program with ESC bound to Start"
grep -q "test gamepad" "$work/out" && fail "the test gamepad refused a line"
pad 'press start' 'release start'
expect_exit 0 30 "Start, bound to ESC, at the title"
echo "PASS: a gamepad alone got through the name prompt, the title, play and the dialog, let go when pulled out, and took its binding from kadrix.ini"
