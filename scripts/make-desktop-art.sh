#!/usr/bin/env bash
# Draws the desktop's pictures from the game itself, with kadrix-headless and
# ImageMagick:
#   - the icons (data/icons/hicolor/NxN/apps/kadrix.png, 48, 128 and 256 px):
#     the six letters of the title's "KADRIX", each cut from the title screen
#     with its shadow, set as KAD over RIX on black in an 80 x 80 square,
#     scaled up by whole multiples and then smoothly down to the size;
#   - the same 80 x 80 square as text rows for the window's own icon
#     (src/platform/hosts/sdl/sdl_icon_art.cpp);
#   - the screenshot of the software catalogues (data/screenshots/play.png):
#     a moment of play after two captures, twice the size.
# Run it again after the title changes, look at the pictures, and commit
# them with the script.
# Usage: scripts/make-desktop-art.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
headless="$build/kadrix-headless"
[ -x "$headless" ] || {
  echo "no $headless: build first" >&2
  exit 1
}
command -v convert >/dev/null || {
  echo "ImageMagick's convert is needed (apt-get install imagemagick)" >&2
  exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Pictures without time stamps, so that the same game draws the same bytes.
png_out=(-strip -define png:exclude-chunks=date,time)

# The title screen: the game waits at "HIT SPACE to START".
"$headless" --dir "$work" --clock 1000 --end "$work/title" -- Bob && status=0 || status=$?
[ "$status" -eq 3 ] || {
  echo "the title screen was not reached (kadrix-headless status $status)" >&2
  exit 1
}

# "KADRIX" is centred at the title's row: six cells of 24 x 32 pixels from
# x 248, its letters in rows 85 to 112. Each letter is cut to its own width.
letters=()
for i in 0 1 2 3 4 5; do
  cell_x=$((248 + 24 * i))
  box=$(convert "$work/title.png" -crop "24x28+${cell_x}+85" +repage -format '%@' info:-)
  width=${box%%x*}
  left=$(echo "$box" | cut -d+ -f2)
  convert "$work/title.png" -crop "${width}x28+$((cell_x + left))+85" +repage \
    -bordercolor black -border 1x0 "$work/letter$i.png"
  letters+=("$work/letter$i.png")
done
convert "${letters[@]:0:3}" +append "$work/kad.png"
convert "${letters[@]:3:3}" +append "$work/rix.png"
convert "$work/kad.png" -size 1x4 xc:black "$work/rix.png" -background black -gravity center \
  -append -extent 80x80 +repage "$work/square.png"

for size in 48 128 256; do
  dir=data/icons/hicolor/${size}x${size}/apps
  mkdir -p "$dir"
  # The smallest whole multiple at or above the size, then smoothly down.
  multiple=$(((size + 79) / 80))
  convert "$work/square.png" -filter point -resize "$((multiple * 100))%" \
    -filter box -resize "${size}x${size}" "${png_out[@]}" "$dir/kadrix.png"
done

# The window's icon as rows of letters, one letter a colour.
art=src/platform/hosts/sdl/sdl_icon_art.cpp
convert "$work/square.png" txt:- | awk -v out="$art" '
  /^#/ { next }
  {
    split($1, at, "[,:]"); x = at[1]; y = at[2]
    colour = $3
    if (!(colour in key)) { key[colour] = substr(".+#*o=", ++colours, 1); order[colours] = colour }
    row[y] = row[y] key[colour]
    if (y + 1 > rows) rows = y + 1
  }
  END {
    print "// The window'"'"'s icon: the title'"'"'s KADRIX, KAD over RIX on black, one letter a" > out
    print "// pixel. Drawn from the title screen by scripts/make-desktop-art.sh, with" > out
    print "// the desktop menu'"'"'s icons; run it again rather than editing this file." > out
    print "#include \"platform/hosts/sdl/sdl_parts.h\"" > out
    print "" > out
    print "const IconArt WINDOW_ICON = {" > out
    printf "    %d,\n", rows > out
    printf "    {" > out
    for (i = 1; i <= colours; i++) {
      printf "{'"'"'%s'"'"', 0x%s}%s", key[order[i]], substr(order[i], 2), i < colours ? ", " : "" > out
    }
    print "}," > out
    print "    {" > out
    for (y = 0; y < rows; y++) printf "        \"%s\",\n", row[y] > out
    print "    }};" > out
  }'
command -v clang-format >/dev/null && clang-format -i "$art"

# A moment of play: a column cut up from the start block, a wide one to its
# left, and a third cut on its way up.
cat >"$work/play.txt" <<'SCRIPT'
0 type \s
200 down UP
1200 up UP
1200 down RIGHT
1500 up RIGHT
1500 down DOWN
2700 up DOWN
2800 down LEFT
4800 up LEFT
4800 down UP
5800 up UP
5800 down RIGHT
9000 up RIGHT
9000 down UP
SCRIPT
"$headless" --dir "$work" --clock 1000 --script "$work/play.txt" --snap "9600:$work/play" \
  --until 9700 -- Bob && status=0 || status=$?
[ "$status" -eq 4 ] || {
  echo "the play did not run to 9.7 s (kadrix-headless status $status)" >&2
  exit 1
}
mkdir -p data/screenshots
convert "$work/play.png" -filter point -resize 200% "${png_out[@]}" data/screenshots/play.png
echo "drew the icons, $art and data/screenshots/play.png"
