// The note-string player, heard through the headless tone log and timed on
// its virtual clock.
#include "sound/notes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/machine.h"
#include "support/game_fixture.h"

namespace {

using Tones = std::vector<std::string>;

// Both numbers start at -1, a value no test here expects, so a body that never ran cannot pass for
// a melody that ended with the tone off.
struct Played {
  int16_t result = -1;
  int tone_after = -1;
  headless::Result run;
};

// Plays one melody in a run of its own with no input, so its tone log and end time start from 0
// ms. The tone is read inside the body, while the run is still going, to catch what the player
// itself left behind.
Played play(const char* notes, const char* lengths, int16_t sound_on = 1) {
  Played p;
  p.run = run_headless("", [&] {
    // This has to be set inside the body, because run_headless resets the game state just before
    // calling it.
    game.sound_on = sound_on;
    p.result = play_notes(notes, lengths);
    p.tone_after = tone_hz();
  });
  return p;
}

// Counts only the switch-on entries such as "0 on 261"; "25 off" has no " on " in it.
long tones_on(const Tones& tones) {
  return std::count_if(tones.begin(), tones.end(),
                       [](const std::string& t) { return t.find(" on ") != std::string::npos; });
}

// The octave divisor starts at 2 and each "<" doubles it: in the death melody "<<<" makes it 16,
// so A sounds at 1760 / 16 = 110 Hz, and ">" brings it back to 8 for C, 1047 / 8 = 130. Under "M"
// a length of 2 sounds for 133 ms of a 159 ms slot, and three such slots give the 477 ms.
TEST(PlayNotes, TheGamesMelodiesSoundAndLastExactlyAsWritten) {
  struct Case {
    const char* notes;
    const char* lengths;
    Tones tones;
    int64_t total_ms;
  };
  const Case cases[] = {
      // a finished line
      {"<CEG", "111", {"0 on 261", "25 off", "30 on 329", "55 off", "60 on 392", "85 off"}, 90},
      // the death melody
      {"<<<A>CE",
       "M222",
       {"0 on 110", "133 off", "159 on 130", "292 off", "318 on 164", "451 off"},
       477},
      // the end of the tally: the blank goes with "M" and is not played
      {" GE", "M55", {"0 on 784", "333 off", "399 on 659", "732 off"}, 798},
      // the level-clear fanfare
      {"<GGGGECEGAAB",
       "M61122224318",
       {"0 on 392",    "400 off",  "480 on 392",  "546 off",  "559 on 392",  "625 off",
        "638 on 392",  "771 off",  "797 on 329",  "930 off",  "956 on 261",  "1089 off",
        "1115 on 329", "1248 off", "1274 on 392", "1540 off", "1593 on 440", "1793 off",
        "1833 on 440", "1899 off", "1912 on 494", "2445 off"},
       2551},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes);
    const Played p = play(c.notes, c.lengths);
    EXPECT_EQ(p.run.tones, c.tones);
    EXPECT_EQ(p.run.end_ms, c.total_ms);
    // The result counts characters, marks and blanks included: "<CEG" gives 4 though three notes
    // sound.
    EXPECT_EQ(p.result, static_cast<int16_t>(std::string(c.notes).size()));
    EXPECT_EQ(p.tone_after, 0);

    // Without sound not a tone sounds, and the melody takes just as long.
    const Played silent = play(c.notes, c.lengths, 0);
    EXPECT_EQ(tones_on(silent.run.tones), 0);
    EXPECT_EQ(silent.run.end_ms, c.total_ms);
  }
}

// Each case isolates one rule of how the two strings are read side by side. In " C C" with "M1S1"
// each tempo letter uses up a blank and each digit a note: the first C fills 79 ms under "M", the
// second 30 ms under "S", 109 in all. With "LMS1" the last letter decides, so the note gets the 25
// ms of "S".
TEST(PlayNotes, MarksRestsSharpsAndTempoLetters) {
  struct Case {
    const char* what;
    const char* notes;
    const char* lengths;
    Tones tones;
    int64_t total_ms;
  };
  // Frequencies are divided in whole numbers, so the sharp of B is 2093 / 2 = 1046, one less than
  // the 1047 that the letter C has undivided.
  const Case cases[] = {
      {"a sharp lasts for one note only",
       "_CC",
       "11",
       {"0 on 554", "25 off", "30 on 523", "55 off"},
       60},
      {"a rest under tempo 3 sounds nothing", " R", "M5", {"333 off"}, 399},
      {"octave marks take no length digit",
       "<C>>C",
       "12",
       {"0 on 261", "25 off", "30 on 1047", "80 off"},
       90},
      {"length 0 switches on and at once off", "C", "0", {"0 on 523", "0 off"}, 0},
      {"tempo L is the slowest", " C", "L1", {"0 on 523", "200 off"}, 240},
      {"tempo S goes back to the start tempo",
       " C C",
       "M1S1",
       {"0 on 523", "66 off", "79 on 523", "104 off"},
       109},
      // "L", "M" and "S" all at one note character: it alone is skipped.
      {"three tempo letters at one character", " C", "LMS1", {"0 on 523", "25 off"}, 30},
      {"the sharp of E is F, of B is C7",
       "_E_B",
       "11",
       {"0 on 698", "25 off", "30 on 1046", "55 off"},
       60},
      // A sharp or a rest waits through skipped positions for the next note.
      {"a sharp waits through a skipped blank", "_ C", "SM1", {"0 on 554", "66 off"}, 79},
      {"a sharp waits through an octave mark", "_<C", "1", {"0 on 277", "25 off"}, 30},
      {"a rest waits through a skipped blank", "R C", "SM1", {"66 off"}, 79},
      {"a rest taken with a tempo letter silences the next note", "RC", "M1", {"66 off"}, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Played p = play(c.notes, c.lengths);
    EXPECT_EQ(p.run.tones, c.tones);
    EXPECT_EQ(p.run.end_ms, c.total_ms);
    EXPECT_EQ(p.tone_after, 0);
  }
}

TEST(PlayNotes, BothTablesSoundEveryLetterOneOctaveUp) {
  // ">" brings the octave divisor to 1: every letter at its table frequency.
  struct Case {
    const char* notes;
    std::vector<int> hz;
  };
  const Case cases[] = {
      {">ABCDEFG", {1760, 1976, 1047, 1175, 1319, 1397, 1568}},
      {">_A_B_C_D_E_F_G", {1865, 2093, 1109, 1246, 1397, 1480, 1661}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes);
    Tones expected;
    // Every note has length 1 at the start tempo, 25 ms of sound in a slot of 30: the seventh
    // sounds from 180 to 205 ms and the melody ends at 210.
    for (size_t i = 0; i < c.hz.size(); ++i) {
      expected.push_back(std::to_string(30 * i) + " on " + std::to_string(c.hz[i]));
      expected.push_back(std::to_string(30 * i + 25) + " off");
    }
    // Seven digits serve both cases, since ">" and "_" use up none.
    const Played p = play(c.notes, "1111111");
    EXPECT_EQ(p.run.tones, expected);
    EXPECT_EQ(p.run.end_ms, 210);
  }
}

// Notes before the fault are still heard and those after it are not: "CXD" plays C for its 30 ms
// and stops at the X. The result is the full string length even then, so it does not tell a caller
// that the melody broke off.
TEST(PlayNotes, AStringThatBreaksTheRulesStopsThereWithTheToneOff) {
  struct Case {
    const char* what;
    const char* notes;
    const char* lengths;
    long notes_heard;
    int64_t total_ms;
  };
  const Case cases[] = {
      {"an octave above divisor 1", ">>C", "1", 0, 0},
      {"an octave above divisor 1 after a note", "C>>D", "11", 1, 30},
      {"octaves down beyond the divisor's range", "<<<<<<<<<<<<<<<C", "1", 0, 0},
      {"a character that is no note", "CXD", "111", 1, 30},
      {"a blank without a tempo letter", "C E", "111", 1, 30},
      {"a small letter", "c", "1", 0, 0},
      {"a length string that runs out", "CDE", "11", 2, 60},
      {"an empty length string", "C", "", 0, 0},
      {"a non-digit where a length is due", "CD", "1x", 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A tone already sounding when the melody starts is switched off too.
    Played p;
    p.run = run_headless("", [&] {
      tone_on(300);
      p.result = play_notes(c.notes, c.lengths);
      p.tone_after = tone_hz();
    });
    EXPECT_EQ(p.result, static_cast<int16_t>(std::string(c.notes).size()));
    // The tone switched on before the melody is in the log too, hence the one taken off.
    EXPECT_EQ(tones_on(p.run.tones) - 1, c.notes_heard);
    EXPECT_EQ(p.run.end_ms, c.total_ms);
    EXPECT_EQ(p.tone_after, 0);
    // Calling back() on an empty log would be undefined, so the test has to stop here.
    ASSERT_FALSE(p.run.tones.empty());
    // The last switch-off comes at the moment of the stop, even if the note before has already
    // ended: "CXD" logs "25 off" and then "30 off".
    EXPECT_EQ(p.run.tones.back(), std::to_string(c.total_ms) + " off");
  }
}

// Octave marks and a sharp use no length, so the empty length string is no fault here, and with no
// note to play the tone generator is not touched.
TEST(PlayNotes, AStringOfMarksAloneLeavesASoundingToneAlone) {
  Played p;
  p.run = run_headless("", [&] {
    tone_on(51);
    p.result = play_notes("<<>_", "");
    p.tone_after = tone_hz();
  });
  EXPECT_EQ(p.result, 4);
  EXPECT_EQ(p.tone_after, 51);
  EXPECT_EQ(p.run.end_ms, 0);
}

}  // namespace
