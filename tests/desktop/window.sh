#!/usr/bin/env bash
# The desktop game in a real X window: the name prompt takes typed keys, the
# title screen draws, and ESC at the title ends the program with status 0.
# Usage: window.sh PATH_OF_KADRIX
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

start_display
start_game
find_window
# The name prompt is white console text (colour 7 of the console, #BBBBBB
# or brighter): wait for it before typing.
wait_for_colour ffffff 200 "the name prompt"
xdotool type --delay 30 "Ann"
xdotool key Return
# The title: "KADRIX" in colour 10 over its shadow, "HIT SPACE to START" in 14.
wait_for_colour 88ff88 1000 "the title KADRIX"
wait_for_colour ffff88 1000 "the title's HIT SPACE to START"
xdotool key Escape
expect_exit 0 10 "ESC at the title"
echo "PASS: the name prompt took the typed name, the title drew, ESC ended with status 0"
