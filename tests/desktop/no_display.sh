#!/usr/bin/env bash
# Without a display the game still runs on the terminal: the name prompt
# reads a typed line from standard input, and the graphics start-up stops
# with its two lines on standard output and status 1, without waiting for a
# key when standard input is no terminal. The usage text reaches the
# terminal too.
# Usage: no_display.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"
cd "$work" || fail "no scratch directory"

# The game as it runs where no window can be opened: no X server, no Wayland
# compositor, and no video driver asked for, so SDL is left with drivers that
# draw nowhere, which the game must not take for a window.
mkdir -p -m 700 "$work/runtime"
headless_game() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" \
    XDG_DATA_HOME="$work/data" \
    SDL_AUDIODRIVER=dummy "$game" "$@"
}

# Checks that the output holds this line.
expect_line() {
  grep -qxF -- "$1" "$work/out" || fail "$2: no line \"$1\" on standard output"
}

# True once the name prompt has reached the terminal.
prompt_shown() { grep -qF "名前を入力してください（１０文字以内）." "$work/out"; }

# A name on the command line: straight to the graphics start-up, which fails.
headless_game Bob </dev/null >"$work/out" 2>&1 &
game_pid=$!
expect_exit 1 30 "a name given"
expect_line "Graphics error: Graphics hardware not detected" "a name given"
grep -qF "Press any key to halt:" "$work/out" || fail "a name given: no halt prompt"

# No name: the prompt is shown and the game waits for a typed line.
mkfifo "$work/typed"
headless_game <"$work/typed" >"$work/out" 2>&1 &
game_pid=$!
exec {writer}>"$work/typed"
within 30 prompt_shown || fail "the name prompt did not reach the terminal within 30 s: $(cat "$work/out")"
# Shown, the prompt waits: a second on the game still runs.
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the name prompt did not wait for a typed line"
echo "Ann" >&"$writer"
exec {writer}>&-
expect_exit 1 30 "a name typed on the terminal"
expect_line "Graphics error: Graphics hardware not detected" "a name typed on the terminal"

# A bad option prints the usage text and ends.
headless_game /X </dev/null >"$work/out" 2>&1 &
game_pid=$!
expect_exit 0 30 "a bad option"
grep -qF "●起動方法" "$work/out" || fail "a bad option: the usage text did not reach the terminal"
echo "PASS: without a display the name prompt, the graphics failure and the usage text use the terminal"
