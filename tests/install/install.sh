#!/usr/bin/env bash
# `cmake --install` into a scratch prefix gives the tree a desktop expects,
# and the desktop's own checkers pass every file: the game in games/, the
# menu entry (desktop-file-validate), the icons at 48, 128 and 256 pixels,
# the catalogue entry (appstreamcli validate) and the manual page (man
# renders it, groff finds nothing to warn about). The menu entry's command
# then works in $XDG_DATA_HOME/kadrix/, made when missing, where a start
# from a terminal keeps its own directory; the game never sees --menu. The
# menu entry opens the recordings, whose file type shared-mime-info takes.
# Usage: install.sh BUILD_DIR
set -u
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in desktop-file-validate appstreamcli man groff; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (bash scripts/install-deps.sh)"
done

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$work/install.log")"

game="$prefix/games/kadrix"
entry="$prefix/share/applications/kadrix.desktop"
metainfo="$prefix/share/metainfo/io.github.kadrix.kadrix.metainfo.xml"
manual="$prefix/share/man/man6/kadrix.6"
[ -x "$game" ] || fail "no game at games/kadrix"
for file in "$entry" "$metainfo" "$manual"; do
  [ -f "$file" ] || fail "no ${file#"$prefix"/}"
done

# The icons: PNG files of their size (width and height from the IHDR chunk).
for size in 48 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kadrix.png"
  [ -f "$icon" ] || fail "no ${size}x${size} icon"
  read -r signature width height <<<"$(od -An -tx1 -N8 "$icon" | tr -d ' ') \
    $(od -An -tu4 --endian=big -j16 -N4 "$icon" | tr -d ' ') \
    $(od -An -tu4 --endian=big -j20 -N4 "$icon" | tr -d ' ')"
  [ "$signature" = 89504e470d0a1a0a ] || fail "the ${size}x${size} icon is no PNG"
  [ "$width" = "$size" ] && [ "$height" = "$size" ] ||
    fail "the ${size}x${size} icon is ${width}x${height}"
done

desktop-file-validate "$entry" >"$work/check.log" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/check.log")"
grep -qx 'Categories=Game;ArcadeGame;' "$entry" || fail "the menu entry is not in Game;ArcadeGame;"
exec_line=$(sed -n '/^\[Desktop Entry\]/,/^\[Desktop Action/s/^Exec=//p' "$entry")
[ "$exec_line" = "$game --menu --watch=%f" ] ||
  fail "the menu entry runs \"$exec_line\", not the installed game with --menu and a recording"
grep -qx 'MimeType=application/x-kadrix-recording;' "$entry" ||
  fail "the menu entry does not open the recordings"
# The menu's own start opens no file: the launcher gives %f as nothing.
command_line=${exec_line//%f/}
appstreamcli validate --no-net "$metainfo" >"$work/check.log" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/check.log")"
appstreamcli validate-tree --no-net "$prefix" >"$work/check.log" 2>&1 ||
  fail "appstreamcli validate-tree: $(cat "$work/check.log")"
MANWIDTH=80 man -l "$manual" >"$work/manual.txt" 2>"$work/check.log" ||
  fail "man -l: $(cat "$work/check.log")"
[ -s "$work/check.log" ] && fail "man -l said: $(cat "$work/check.log")"
grep -q 'kadrix.ini' "$work/manual.txt" || fail "the manual page does not name the settings file"
# What the desktop adds: the recordings, their key and the runner's options
# that play them; F9 among the window's keys, never offered for a binding.
for word in F9 KADRIX.REC/ --replay --verify; do
  grep -qF -- "$word" "$work/manual.txt" || fail "the manual page does not mention $word"
done
grep -A2 'physical keys are' "$work/manual.txt" | grep -q 'F9' &&
  fail "the manual page gives F9, a window key, as a name to bind"
tr -s ' \n' ' ' <"$work/manual.txt" | grep -q 'F8, F9, F10, F11 and PrintScreen belong to the window' ||
  fail "the manual page does not give F9 to the window"
# The menu entry's actions: the saved game and the ranking, started as the
# entry starts the game.
for action in "resume:/C" "ranking:/R"; do
  name=${action%%:*}
  exec_line=$(sed -n "/^\[Desktop Action $name\]/,/^\[/s/^Exec=//p" "$entry")
  [ "$exec_line" = "$game --menu ${action#*:}" ] ||
    fail "the menu entry's action $name runs \"$exec_line\""
done
grep -q '^Actions=resume;ranking;$' "$entry" || fail "the menu entry does not list its actions"
grep -q '<control>gamepad</control>' "$metainfo" || fail "the catalogue entry does not name the gamepad"
groff -ww -z -man "$manual" >"$work/check.log" 2>&1
[ -s "$work/check.log" ] && fail "groff -ww warns: $(cat "$work/check.log")"

# The recordings' file type: shared-mime-info takes it and knows a .rec by
# its name, and a recording of another name by its first line.
mime="$prefix/share/mime"
[ -f "$mime/packages/kadrix.xml" ] || fail "no share/mime/packages/kadrix.xml"
command -v update-mime-database >/dev/null ||
  fail "update-mime-database is not installed (bash scripts/install-deps.sh)"
XDG_DATA_DIRS="$prefix/share" update-mime-database "$mime" >"$work/check.log" 2>&1 ||
  fail "update-mime-database: $(cat "$work/check.log")"
[ -s "$work/check.log" ] && fail "update-mime-database said: $(cat "$work/check.log")"
grep -q ':application/x-kadrix-recording:\*\.rec$' "$mime/globs2" ||
  fail "the database has no *.rec glob for the recordings: $(cat "$mime/globs2")"
grep -q 'x-kadrix-recording' "$mime/magic" || fail "the database does not know a recording's first line"
[ -f "$mime/application/x-kadrix-recording.xml" ] || fail "the database has no recording type"

# The menu's command, where no window can be shown (the game then asks the
# name on the terminal and ends with the graphics error): /C reads the
# suspend file of the folder it works in.
export XDG_DATA_HOME="$work/data"
mkdir -p "$work/elsewhere" -m 700 "$work/runtime"
run_game() {
  (cd "$work/elsewhere" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER \
    XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy "$@" </dev/null >"$work/out" 2>&1)
}
# The name prompt's ruler shows when the game asks for a name: no suspend
# file was found.
asked_name() { grep -q '0123456789' "$work/out"; }

run_game $command_line /C
[ -d "$XDG_DATA_HOME/kadrix" ] || fail "the menu's start did not make \$XDG_DATA_HOME/kadrix/"
grep -qF '[/Q' "$work/out" && fail "the game saw --menu and printed its usage text"
asked_name || fail "the menu's start with no suspend file did not ask for a name"
printf 'Zed\r\n120\r\n3\r\n2\r\n' >"$XDG_DATA_HOME/kadrix/KADRIX.DAT"
run_game $command_line /C
asked_name && fail "the menu's start did not find the suspend file in \$XDG_DATA_HOME/kadrix/"
grep -q 'Graphics error' "$work/out" || fail "the menu's start did not reach the graphics"
run_game "$game" /C
asked_name || fail "a start from a terminal read the suspend file of the menu's folder"
echo "PASS: the install tree, its menu entry (which opens the recordings, *.rec in the file types), icons, catalogue entry and manual page; the menu's start works in \$XDG_DATA_HOME/kadrix/"
