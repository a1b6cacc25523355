// The note-string player: a note string and a length string played in step,
// blocking, on the one square-wave tone.
//
// Note string: "A".."G" sound a note, "R" rests, "_" makes the next note sharp,
// "<" goes an octave down, ">" an octave up. Length string: a digit is the
// length of one note or rest, "L", "M" and "S" set the tempo and take the
// note-string character that stands beside them, which then is not played.
#include "sound/notes.h"

#include <cstring>

#include "base/game_state.h"
#include "platform/machine.h"

namespace {

// One octave from C6 up to B6, indexed by the note letter minus 'A'.
constexpr int16_t note_freq[7] = {1760, 1976, 1047, 1175, 1319, 1397, 1568};
// The semitone above each of them.
constexpr int16_t sharp_freq[7] = {1865, 2093, 1109, 1246, 1397, 1480, 1661};

// The octave divisor starts at 2, so the first octave heard is C5 to B5.
constexpr int16_t START_OCTAVE_DIVISOR = 2;
constexpr int16_t START_TEMPO = 8;

enum class NoteMode { normal, sharp, rest };

// Takes the tempo letter `letter` when it stands at the length position.
bool take_tempo(const char* lengths, int16_t& length_pos, char letter, int16_t divisor,
                int16_t& tempo) {
  if (lengths[length_pos] != letter) return false;
  tempo = divisor;
  ++length_pos;
  return true;
}

}  // namespace

// Plays the melody; a string the player cannot follow (an octave beyond the
// divisor's range, a character that is no note at a played position, a length
// string without a digit where one is due) stops the melody there with the
// tone off.
int16_t play_notes(const char* notes, const char* lengths) {
  const int16_t note_count = static_cast<int16_t>(std::strlen(notes));
  int16_t length_pos = 0;
  int16_t octave_divisor = START_OCTAVE_DIVISOR;
  int16_t tempo = START_TEMPO;
  NoteMode mode = NoteMode::normal;

  bool rejected = false;
  for (int16_t note_pos = 0; note_pos < note_count; ++note_pos) {
    const char c = notes[note_pos];
    bool skipped = false;
    if (c == '<') {
      // Doubling past 16384 would leave the 16-bit range and end at 0.
      rejected = octave_divisor > INT16_MAX / 2;
      if (rejected) break;
      octave_divisor = static_cast<int16_t>(octave_divisor * 2);
      skipped = true;
    } else if (c == '>') {
      // Halving 1 gives 0, and no note can be divided by it.
      rejected = octave_divisor < 2;
      if (rejected) break;
      octave_divisor = static_cast<int16_t>(octave_divisor / 2);
      skipped = true;
    } else if (c == '_') {
      mode = NoteMode::sharp;
      skipped = true;
    } else if (c == 'R') {
      mode = NoteMode::rest;
    }

    // At most one of each tempo letter, in this order, goes with one note
    // character, and that character is not played.
    if (take_tempo(lengths, length_pos, 'L', 1, tempo)) skipped = true;
    if (take_tempo(lengths, length_pos, 'M', 3, tempo)) skipped = true;
    if (take_tempo(lengths, length_pos, 'S', 8, tempo)) skipped = true;
    if (skipped) continue;

    const bool is_note = c >= 'A' && c <= 'G';
    const char length = lengths[length_pos];
    rejected = (!is_note && c != 'R') || length < '0' || length > '9';
    if (rejected) break;

    if (game.sound_on == 1 && mode != NoteMode::rest) {
      const int16_t* table = mode == NoteMode::sharp ? sharp_freq : note_freq;
      tone_on(table[c - 'A'] / octave_divisor);
    }
    mode = NoteMode::normal;

    const int16_t n = static_cast<int16_t>(length - '0');
    wait_ms(n * 200 / tempo);
    tone_off();
    wait_ms(n * 40 / tempo);
    ++length_pos;
  }
  // Every played position ends with the tone off; a melody stopped short must
  // not leave a tone of an earlier sound running either.
  if (rejected) tone_off();
  return note_count;
}
