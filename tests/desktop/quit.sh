#!/usr/bin/env bash
# Ways out of a game in progress, each with status 0: closing the window (as
# a window manager's close button does, with WM_DELETE_WINDOW), and the STOP
# key, as Pause or as F12.
# Usage: quit.sh PATH_OF_KADRIX
set -u
game=$(realpath "$1")
work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/out" ] && sed 's/^/  game: /' "$work/out" >&2
  exit 1
}

# A virtual X screen on a free display; its picture is kept in an XWD file.
start_display() {
  command -v Xvfb >/dev/null || fail "Xvfb is not installed (apt-get install xvfb)"
  command -v xdotool >/dev/null || fail "xdotool is not installed (apt-get install xdotool)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -fbdir "$work" \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb could not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not come up within 10 s"
  export DISPLAY=":$(cat "$work/display")"
}

# Starts the game in the scratch directory (it writes its ranking there).
start_game() {
  cd "$work" || fail "no scratch directory"
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" "$game" "$@" >"$work/out" 2>&1 &
  game_pid=$!
}

# Waits for the window titled KADRIX and gives it the keyboard.
find_window() {
  for _ in $(seq 100); do
    window=$(xdotool search --name '^KADRIX$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window opened"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled KADRIX within 10 s"
  xdotool windowfocus --sync "$window" 2>/dev/null
}

# How many screen pixels show the colour RRGGBB (lower-case hex).
count_colour() {
  local screen="$work/Xvfb_screen0" header colours
  header=$(od -An -tu4 --endian=big -j0 -N4 "$screen" | tr -d ' ')
  colours=$(od -An -tu4 --endian=big -j76 -N4 "$screen" | tr -d ' ')
  tail -c +$((header + colours * 12 + 1)) "$screen" | od -An -v -tx4 -w4 | grep -c "$1\$"
}

# Waits until at least MIN pixels show the colour, for up to 10 s.
wait_for_colour() {
  local colour=$1 min=$2 what=$3 seen=0
  for _ in $(seq 50); do
    seen=$(count_colour "$colour")
    [ "$seen" -ge "$min" ] && return 0
    sleep 0.2
  done
  fail "$what: $seen pixels of #$colour on the screen, expected at least $min"
}

# Waits up to SECONDS for the game to end after WHAT, and checks its exit
# status.
expect_exit() {
  local want=$1 seconds=$2 what=$3 status
  for _ in $(seq $((seconds * 10))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "$what: the game still runs $seconds s later"
  wait "$game_pid"
  status=$?
  game_pid=
  [ "$status" -eq "$want" ] || fail "$what: exit status $status, expected $want"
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

# Starts a game for Bob and plays into the first round.
start_round() {
  start_game Bob
  find_window
  wait_for_colour 88ff88 1000 "the title KADRIX"
  xdotool key Return
  # The round's frame is drawn in the margin colour 5 (#CC00CC).
  wait_for_colour cc00cc 5000 "the playfield frame"
}

start_display
build_closer

start_round
"$work/close_window" "$window" || fail "could not send the close request"
expect_exit 0 5 "closing the window"

# Pause is tapped (many keyboards send its press and release at once), F12
# held as a finger holds a key. The game senses STOP once a frame, and not
# while a spark flies, so a press that falls into a spark is tried again.
for stop in Pause F12; do
  start_round
  for _ in $(seq 8); do
    if [ "$stop" = Pause ]; then
      xdotool key Pause
    else
      xdotool keydown F12 sleep 0.2 keyup F12
    fi
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || break
  done
  expect_exit 0 5 "STOP as $stop"
done
echo "PASS: closing the window, Pause and F12 each ended a round in play with status 0"
