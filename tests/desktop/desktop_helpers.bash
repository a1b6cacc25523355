# What the desktop game's scripted tests share. A test sources it first,
# with the path of the built kadrix as its own $1:
#   source "$(dirname "$0")/desktop_helpers.bash"
# It gives the test a scratch directory ($work), and on exit ends the game
# and the virtual X screen if they still run and removes the scratch
# directory. The game's output goes to $work/out, shown when a check fails.
#
# The machine that runs the tests may be slow (two cores, a sanitizer build
# that runs the game several times slower): every wait here is for a thing
# the game shows or writes, up to a deadline in seconds that holds however
# long each look takes, never a fixed sleep that hopes the game got there.
set -u
game=$(realpath "$1")
work=$(mktemp -d)
xvfb_pid=
game_pid=

# Runs the command given until it succeeds, for up to SECONDS (the last try
# comes after them); returns 1 when it never did.
within() {
  local deadline=$((SECONDS + $1))
  shift
  for (( ; ; )); do
    "$@" && return 0
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# True once the process has ended.
has_ended() { ! kill -0 "$1" 2>/dev/null; }

# Ends a process of the test: asked to end, then killed if it is still there
# after 10 s (a process that hangs must not hold the test until its time-out).
stop_process() {
  local pid=$1
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || return 0
  within 10 has_ended "$pid" || kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  return 0
}

cleanup() {
  stop_process "$game_pid"
  stop_process "$xvfb_pid"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Reports a failed check with the steps seen and what the game printed, and
# ends the test.
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/steps" ] && sed 's/^/  seen: /' "$work/steps" >&2
  [ -f "$work/out" ] && sed 's/^/  game: /' "$work/out" >&2
  exit 1
}

# Notes a step of the test with the seconds since it began, for the report
# of a failure; it goes to the error output at once as well, so that a test
# stopped by its time-out still shows how far it came.
note_step() {
  echo "${SECONDS}s $*" >>"$work/steps"
  echo "step: ${SECONDS}s $*" >&2
}

# A virtual X screen on a free display; its picture is kept in an XWD file.
# The server does not start afresh when its last client leaves: the searches
# for the window come and go before the game connects.
start_display() {
  command -v Xvfb >/dev/null || fail "Xvfb is not installed (apt-get install xvfb)"
  command -v xdotool >/dev/null || fail "xdotool is not installed (apt-get install xdotool)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -fbdir "$work" \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  within 30 display_is_up || fail "Xvfb did not come up within 30 s: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(cat "$work/display")"
}

display_is_up() {
  [ -s "$work/display" ] && return 0
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb could not start: $(cat "$work/xvfb.log")"
  return 1
}

# Starts the game in the scratch directory (it writes its ranking there).
# The game gets a private runtime directory and a session bus address that
# leads nowhere, so that neither a Wayland compositor nor a D-Bus session of
# the machine (or the start of one) has a say in how fast the window opens.
start_game() {
  cd "$work" || fail "no scratch directory"
  mkdir -p -m 700 "$work/runtime"
  env -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/no-bus" \
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="${audio_file:-$work/audio.raw}" \
    "$game" "$@" >"$work/out" 2>&1 &
  game_pid=$!
}

# For a failure report: the windows on the X screen by name, the X servers
# running and what the test's server printed, the sockets of the game and of
# its server, and the game's threads where gdb may look at them.
describe_game() {
  local ids status
  ids=$(xdotool search --name '.*' 2>"$work/search.err")
  status=$?
  echo "windows on $DISPLAY (xdotool search status $status):"
  sed 's/^/  xdotool: /' "$work/search.err"
  for id in $ids; do
    echo "  $id $(xdotool getwindowname "$id" 2>&1)"
  done
  echo "X servers running:"
  pgrep -a Xvfb | sed 's/^/  /'
  echo "what the test's X server said:"
  sed 's/^/  /' "$work/xvfb.log"
  if command -v ss >/dev/null; then
    echo "the local sockets of the game and of its X server:"
    ss -xpn 2>/dev/null | grep -E "pid=(${game_pid}|${xvfb_pid:-0})," | sed 's/^/  /'
  fi
  if command -v gdb >/dev/null && kill -0 "$game_pid" 2>/dev/null; then
    echo "the game's threads:"
    timeout 20 gdb -p "$game_pid" -batch -ex 'thread apply all bt' 2>&1 |
      grep -E '^(Thread|#)' | sed 's/^/  /'
  fi
}

# Waits for a window whose name matches the pattern (up to 60 s: a
# sanitizer build on a busy machine opens it slowly), sets `window` to it and
# gives it the keyboard.
find_window_named() {
  window=
  if ! within 60 window_is_open "$1"; then
    describe_game >&2
    fail "no window named like $1 within 60 s"
  fi
  note_step "the window $window"
  xdotool windowfocus --sync "$window" 2>/dev/null
}

window_is_open() {
  window=$(xdotool search --name "$1" 2>/dev/null | head -1)
  [ -n "$window" ] && return 0
  kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window opened"
  return 1
}

# Waits for the window titled KADRIX and gives it the keyboard.
find_window() { find_window_named '^KADRIX$'; }

# The screen's pixels, one a line in hex (00RRGGBB).
screen_pixels() {
  local screen="$work/Xvfb_screen0" header colours
  header=$(od -An -tu4 --endian=big -j0 -N4 "$screen" | tr -d ' ')
  colours=$(od -An -tu4 --endian=big -j76 -N4 "$screen" | tr -d ' ')
  tail -c +$((header + colours * 12 + 1)) "$screen" | od -An -v -tx4 -w4
}

# How many screen pixels show the colour RRGGBB (lower-case hex).
count_colour() { screen_pixels | grep -c "$1\$"; }

# Waits up to SECONDS until the number of pixels showing the colour
# compares to N as asked (-ge: at least N, -le: at most N); fails with WHAT
# when it does not, or when the game has ended meanwhile.
wait_for_colour_count() {
  local colour=$1 compare=$2 n=$3 seconds=$4 what=$5 seen=0 deadline=$((SECONDS + $4))
  for (( ; ; )); do
    seen=$(count_colour "$colour")
    if [ "$seen" "$compare" "$n" ]; then
      note_step "$what ($seen pixels of #$colour)"
      return 0
    fi
    [ -n "$game_pid" ] && ! kill -0 "$game_pid" 2>/dev/null && break
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.2
  done
  fail "$what: $seen pixels of #$colour on the screen after $seconds s, expected $compare $n ($(colour_counts))"
}

# Waits until at least MIN pixels show the colour, for up to 60 s.
wait_for_colour() { wait_for_colour_count "$1" -ge "$2" 60 "$3"; }

# Waits up to SECONDS for the game to end. Fails (returns 1) while it still
# runs; once it has ended, game_status holds its exit status and game_pid is
# cleared, so that the clean-up leaves it alone.
game_ends_within() {
  within "$1" has_ended "$game_pid" || return 1
  wait "$game_pid"
  game_status=$?
  game_pid=
}

# Waits up to SECONDS for the game to end after WHAT, and checks its exit
# status.
expect_exit() {
  local want=$1 seconds=$2 what=$3
  game_ends_within "$seconds" || fail "$what: the game still runs $seconds s later"
  [ "$game_status" -eq "$want" ] || fail "$what: exit status $game_status, expected $want"
}

# Takes the keyboard focus away from every window, as switching to another
# program does.
build_focus_taker() {
  cat >"$work/take_focus.c" <<'CODE'
#include <X11/Xlib.h>
int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 2;
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
CODE
  local cc
  cc=$(command -v cc || command -v gcc || command -v clang) || fail "no C compiler"
  "$cc" -o "$work/take_focus" "$work/take_focus.c" -lX11 2>"$work/cc.log" ||
    fail "the focus taker did not build: $(cat "$work/cc.log")"
}

# Asks a window to close the way a window manager does.
build_closer() {
  cat >"$work/close_window.c" <<'CODE'
#include <X11/Xlib.h>
#include <stdlib.h>
int main(int argc, char** argv) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL || argc < 2) return 2;
  Window window = (Window)strtoul(argv[1], NULL, 0);
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
CODE
  local cc
  cc=$(command -v cc || command -v gcc || command -v clang) || fail "no C compiler to build the closer"
  "$cc" -o "$work/close_window" "$work/close_window.c" -lX11 2>"$work/cc.log" ||
    fail "the closer did not build (libx11-dev comes with libsdl2-dev): $(cat "$work/cc.log")"
}

# Holds KEY down for SECONDS.
hold() { xdotool keydown "$1" sleep "$2" keyup "$1"; }

# Counts, in one look at the screen, the colours that tell a round's state:
# sets `white`, `captured` (#FFFF88) and `tally` (#CC0000).
look_at_round() {
  read -r white captured tally < <(screen_pixels |
    awk '/ffffff$/ { w++ } /ffff88$/ { c++ } /cc0000$/ { t++ } END { print w + 0, c + 0, t + 0 }')
}

# The counts of the colours that tell a round's state, for a failure report.
colour_counts() {
  look_at_round
  echo "pixels: $white white, $captured captured, $tally of the tally"
}

# The end of a round shows in two ways: the white flash of the open field
# (about 3 s, after a death or a level clear), then the tally's marks in
# colour 4 (#CC0000), which stay from the tally to the next round's set-up.
# The circle round the point of death has that colour too, from the death
# on. Nothing in play is drawn in it, so it tells a round that has ended
# even when the flash came and went unseen (a death while keys were held).
round_has_ended() {
  look_at_round
  [ "$tally" -ge 100 ] || [ "$white" -gt 500000 ]
}

# Waits up to 60 s until the command given succeeds, and notes WHAT when it
# does; fails with FAILURE and the screen's colour counts when it does not.
wait_until() {
  local what=$1 failure=$2
  shift 2
  if within 60 "$@"; then
    note_step "$what"
    return 0
  fi
  fail "$failure ($(colour_counts))"
}

# A round in play with nothing captured yet: little of the captured colour 14
# (#FFFF88: only the HUD's lives), no white flash and no tally marks.
round_is_fresh() {
  look_at_round
  [ "$captured" -lt 1000 ] && [ "$tally" -lt 100 ] && [ "$white" -lt 100000 ]
}

# Waits until the screen shows a new round in play.
wait_for_new_round() { wait_until "a new round" "no new round within 60 s" round_is_fresh; }

# Waits until the round has ended: the player died (or cleared the level).
wait_for_death() { wait_until "the round ended" "no death within 60 s" round_has_ended; }

# Three rounds for Bob from the first round's start: in each, along the start
# block's top and off it to the left, up, right and back down onto the block
# (a cut round the grid point at (286, 206), which the tally counts); then up,
# held until the player dies at the frame.
play_three_cut_rounds() {
  for _ in 1 2 3; do
    wait_for_new_round
    sleep 0.3
    hold Left 0.7
    hold Up 0.4
    hold Right 0.6
    hold Down 0.5
    note_step "the cut made, up to the frame"
    xdotool keydown Up
    wait_for_death
    xdotool keyup Up
  done
}

# Waits for the recording of Bob's game renamed at the ranking with its score
# and name, and sets `recording` to its path.
wait_for_ranked_recording() {
  recording=
  if within 60 ranked_recording_is_there; then
    note_step "the ranked recording $(basename "$recording")"
    return 0
  fi
  fail "no recording of a ranked game in KADRIX.REC within 60 s ($(colour_counts)): $(ls -R "$work" 2>&1)"
}

ranked_recording_is_there() {
  recording=$(ls "$work"/KADRIX.REC/*-Bob.rec 2>/dev/null | head -1)
  [ -n "$recording" ]
}
