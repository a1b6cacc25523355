#!/usr/bin/env bash
# The desktop and the world ranking: with [online] server in kadrix.ini,
# kadrix --day plays the server's game of the day (the recording has the
# day's clock and date), and the game that entered the ranking is sent when
# the window closes: the terminal shows its places, the day's board lists it.
# Usage: online.sh PATH_OF_KADRIX (kadrix-server is beside it)
set -u
source "$(dirname "$0")/desktop_helpers.bash"
server="$(dirname "$game")/kadrix-server"
[ -x "$server" ] || fail "no kadrix-server beside $game"
server_pid=
trap 'stop_process "$server_pid"; cleanup' EXIT

# The server, as an unprivileged user when we are root, on a free port.
chmod 755 "$work"
user=()
[ "$(id -u)" -eq 0 ] && user=(--user nobody)
"$server" --port 0 --data "$work/server-data" --web "$work" "${user[@]}" \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
# True once the server has said where it listens.
server_is_up() {
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/server.out" 2>/dev/null)
  [ -n "$url" ] && return 0
  kill -0 "$server_pid" 2>/dev/null || fail "the server ended: $(cat "$work/server.log")"
  return 1
}
url=
within 60 server_is_up || fail "the server did not start within 60 s: $(cat "$work/server.log")"
day=$(curl -s --max-time 30 "$url/api/day")
clock=$(echo "$day" | sed -n 's/.*"clock":\([0-9]*\).*/\1/p')
date=$(echo "$day" | sed -n 's/.*"date":"\([0-9-]*\)".*/\1/p')
[ -n "$clock" ] && [ -n "$date" ] || fail "no day from the server: $day"

mkdir -p "$work/data/kadrix"
printf '[online]\nserver = %s\n' "$url" >"$work/data/kadrix/kadrix.ini"
start_display
build_closer
start_game --day Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
grep -q "today's game of $date from $url" "$work/out" || fail "--day did not say which day it plays"
xdotool key Return
wait_for_colour cc00cc 5000 "the playfield frame"
play_three_cut_rounds
wait_for_ranked_recording
grep -qx "# clock $clock" "$recording" || fail "the recording's clock is not the day's $clock"
grep -qx "# date $date" "$recording" || fail "the recording's date is not $date"
# The recording is renamed as the ranking is drawn: the game is there.
"$work/close_window" "$window" || fail "could not send the close request"
expect_exit 0 30 "closing the window at the ranking"
grep -q "entered: Bob, score [0-9]*, level 1, $date: place 1 of all time, place 1 of the daily game of $date" \
  "$work/out" || fail "the game was not sent, or its places not shown"
board=$(curl -s --max-time 30 "$url/api/boards/day/$date")
echo "$board" | grep -q '"name":"Bob"' || fail "the day's board does not list the game: $board"
echo "PASS: kadrix --day played the day's game (clock $clock, $date); the ranked game was sent and entered the day's board"
