#!/usr/bin/env bash
# The beeper reaches the audio device as a square wave of the frequency the
# game asks for: a player who runs straight up into the frame dies, and the
# death melody (A2 110 Hz, C3 130 Hz, E3 164 Hz) and the falling tone from
# 300 Hz are found in what SDL's disk audio driver recorded.
# Usage: sound.sh PATH_OF_KADRIX
set -u
source "$(dirname "$0")/desktop_helpers.bash"

# Waits up to SECONDS for the game to end and checks its exit status.
expect_game_exit() {
  local want=$1 seconds=$2
  game_ends_within "$seconds" || fail "the game still runs $seconds s after it should have ended"
  [ "$game_status" -eq "$want" ] || fail "exit status $game_status, expected $want"
}

# The steady tones of the recording (48 kHz mono 32-bit float), one a line:
# frequency in Hz and the number of whole periods it lasted. A period is
# measured between rising zero crossings; a tone is a run of at least 8
# periods that agree within 1 %.
steady_tones() {
  od -An -v -f -w4 "$work/audio.raw" | awk -v rate=48000 '
    { x = $1 + 0 }
    x < -0.02 { armed = 1 }
    armed && prev <= 0 && x > 0 {
      at = (n - 1) + (-prev) / (x - prev)
      if (have) {
        p = at - last
        if (count > 0 && (p - sum / count) ^ 2 < (0.01 * sum / count) ^ 2) { sum += p; count++ }
        else { if (count >= 8) printf "%.1f %d\n", rate * count / sum, count; sum = p; count = 1 }
      }
      last = at; have = 1; armed = 0
    }
    { prev = x; n++ }
    END { if (count >= 8) printf "%.1f %d\n", rate * count / sum, count }'
}

# True once the death melody and the falling tone are all in the recording.
melody_heard() {
  steady_tones >"$work/tones"
  has_tone 110 10 && has_tone 130 12 && has_tone 164 15 && has_falling_tone
}

# True when a steady tone within 2 % of HZ lasted at least PERIODS periods.
has_tone() {
  awk -v hz="$1" -v periods="$2" '
    ($1 - hz) ^ 2 <= (0.02 * hz) ^ 2 && $2 >= periods { found = 1 }
    END { exit !found }' "$work/tones"
}

# The falling tone: a steady stretch between 200 and 300 Hz.
has_falling_tone() {
  awk '$1 >= 200 && $1 <= 300 { found = 1 } END { exit !found }' "$work/tones"
}

# The shape of the sound: the peak level, and the share of sounding samples
# that stand within 10 % of it (nearly all for a square wave, under a third
# for a sine).
wave_shape() {
  od -An -v -f -w4 "$work/audio.raw" | awk '
    { x = $1 < 0 ? -$1 : $1; if (x > 0.01) { v[m++] = x; if (x > peak) peak = x } }
    END {
      for (i = 0; i < m; i++) if (v[i] >= 0.9 * peak) flat++
      printf "%.3f %.3f\n", peak, m ? flat / m : 0 }'
}

start_display
build_closer
start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title KADRIX"
# SPACE as the title asks, held as a finger holds it: the press that starts
# the game must not be sensed at the first frame, where SPACE opens the
# panic screen and hides the playfield.
xdotool keydown space
sleep 0.25
xdotool keyup space
wait_for_colour cc00cc 5000 "the playfield frame"
# Straight up from the start block: the cut runs into the frame (or the
# enemy meets it first); either way the death melody plays.
xdotool keydown Up
found=
within 60 melody_heard && found=1
xdotool keyup Up
"$work/close_window" "$window" || fail "could not send the close request"
expect_game_exit 0 30
if [ -z "$found" ]; then
  echo "steady tones recorded:" >&2
  sed 's/^/  /' "$work/tones" >&2
  fail "the death melody 110, 130, 164 Hz and the falling tone were not all heard within 60 s ($(stat -c %s "$work/audio.raw") bytes of sound)"
fi
read -r peak flat <<<"$(wave_shape)"
awk -v p="$peak" 'BEGIN { exit !(p >= 0.05 && p <= 0.5) }' ||
  fail "the peak level $peak is not a moderate volume (0.05 to 0.5)"
awk -v f="$flat" 'BEGIN { exit !(f >= 0.8) }' ||
  fail "only $flat of the sounding samples stand at the peak level: not a square wave"

# An audio device that cannot be opened (the disk driver's file cannot be
# made): the game says so on the terminal, once, and plays on silent.
audio_file="$work/no/such/folder/audio.raw" start_game Bob
find_window
wait_for_colour 88ff88 1000 "the title without an audio device"
xdotool key Escape
expect_game_exit 0 30
said=$(grep -c 'KADRIX: cannot open the audio device (.*); the game plays on silent$' "$work/out")
[ "$said" = 1 ] || fail "a device that could not be opened was said $said times: $(cat "$work/out")"
echo "PASS: the death melody and the falling tone were heard as square waves (peak $peak, $flat flat), and a device that cannot be opened is said"
