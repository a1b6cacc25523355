// A level clear through kadrix-headless, played the way a player plays it:
// from the start block the player builds walls of double lines round the
// left half of the field, then closes the last gap with the enemy inside.
// The captured ground outside the loop reaches the frame, so the level is
// cleared: the field flashes white through the fanfare, the round's life
// comes back, the tally counts with the frame still in claimed colour, and
// level 2 begins.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_files.h"

namespace {

using screen_dump::drawn_area;
using screen_dump::pgm_area;
using screen_dump::pgm_pixel;
using screen_dump::state_number;
using test_files::read_all;

// One stretch of the route: a key held for a number of frames. A frame that
// walks on claimed ground takes 60 ms (the 50 ms frame wait and 10 ms on the
// trail), a frame of a cut 50 ms, and the frame that brings a cut home 50 ms
// and the 90 ms of the capture figure.
enum Stretch { WALK, CUT, CUT_HOME };
struct Leg {
  const char* key;
  int frames;
  Stretch kind;
};

// The route round the left half of the field. Every wall is a cut out and a
// cut back one lattice step beside it, so each cut comes home to claimed
// ground quickly and the thin strip between its two lines is captured.
const Leg ROUTE[] = {
    {"LEFT", 8, WALK},        // along the start block's top row to its corner (290, 210)
    {"UP", 36, CUT},          // a tower up to y = 66 ...
    {"RIGHT", 1, CUT},        // one lattice step across
    {"DOWN", 36, CUT_HOME},   // ... and back down into the block at (294, 210)
    {"UP", 36, WALK},         // up the tower again
    {"LEFT", 1, WALK},        // to its top-left corner (290, 66)
    {"LEFT", 68, CUT},        // the top wall out to x = 18 ...
    {"DOWN", 1, CUT},         // one lattice step across
    {"RIGHT", 68, CUT_HOME},  // ... and back to the tower at (290, 70)
    {"LEFT", 68, WALK},       // along the top wall to its far end (18, 70)
    {"DOWN", 78, CUT},        // the left wall down to y = 382 ...
    {"RIGHT", 1, CUT},        //
    {"UP", 78, CUT_HOME},     // ... and back up to the top wall at (22, 70)
    {"DOWN", 78, WALK},       // down the left wall to (22, 382)
    {"RIGHT", 67, CUT},       // the bottom wall out to x = 290 ...
    {"UP", 1, CUT},           // one lattice step across
    {"LEFT", 67, CUT_HOME},   // ... and back to the left wall at (22, 378)
    {"RIGHT", 67, WALK},      // along the bottom wall to (290, 378)
    {"UP", 35, CUT_HOME},     // the last cut, up into the block's bottom row: the loop is shut
};

// A seed of the game's random generator under which the enemy stays inside
// the loop, keeps off every cut and sets off no spark on the way.
const char* const CLOCK = "151";

// The route as a script: any key to start, then each leg's key pressed just
// before the first frame of the leg senses the keys. `home` is the virtual
// time at which the last cut has come home and its capture figure has ended.
std::string route_script(long& home) {
  std::string script = "0 type x\n";
  long t = 0;
  const char* held = nullptr;
  for (const Leg& leg : ROUTE) {
    const long at = t > 5 ? t - 5 : 0;
    if (held == nullptr || std::string(held) != leg.key) {
      if (held != nullptr) script += std::to_string(at) + " up " + held + "\n";
      script += std::to_string(at) + " down " + leg.key + "\n";
      held = leg.key;
    }
    t += leg.kind == WALK ? 60L * leg.frames : 50L * leg.frames;
    if (leg.kind == CUT_HOME) t += 90;
  }
  script += std::to_string(t - 5) + " up " + held + "\n";
  home = t;
  return script;
}

struct Tone {
  long ms;
  int hz;  // 0 for "off"
};

// The tone log's "on" and "off" lines.
std::vector<Tone> tone_log(const std::string& text) {
  std::vector<Tone> tones;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long ms = 0;
    std::string verb;
    int hz = 0;
    words >> ms >> verb;
    if (verb == "on") {
      words >> hz;
      tones.push_back({ms, hz});
    } else if (verb == "off") {
      tones.push_back({ms, 0});
    }
  }
  return tones;
}

// Runs the game on the route until `until`, with `extra` options; its exit
// status.
int play(const std::string& dir, const std::string& until, std::vector<std::string> extra) {
  std::vector<std::string> arguments = {"--script", "route.txt",  "--clock", CLOCK,
                                        "--date",   "2026-12-20", "--until", until};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), {"--", "TARO"});
  return test_files::run_kadrix_headless(dir, arguments);
}

TEST(LevelClear, ShuttingTheEnemyIntoALoopClearsLevelOneWithFlashFanfareTallyAndLevelTwo) {
  const std::string dir = ::testing::TempDir() + "kadrix_level_clear";
  ASSERT_TRUE(test_files::fresh_dir(dir));
  long home = 0;
  test_files::write_all(dir + "/route.txt", route_script(home));

  // Play the whole route and on into the next round, listening.
  const long late = home + 20000;
  ASSERT_EQ(play(dir, std::to_string(late), {"--tones", "tones.txt"}), 4)
      << read_all(dir + "/stderr.txt");
  const std::vector<Tone> tones = tone_log(read_all(dir + "/tones.txt"));

  // The last cut comes home: the capture figure C4, E4, G4 ends at `home`,
  // and the fanfare starts at once.
  size_t f = 0;
  while (f < tones.size() && tones[f].ms < home) ++f;
  ASSERT_GE(f, 6u);
  EXPECT_EQ(tones[f - 6].hz, 261) << "the capture figure of the closing cut";
  EXPECT_EQ(tones[f - 4].hz, 329);
  EXPECT_EQ(tones[f - 2].hz, 392);
  EXPECT_EQ(tones[f - 6].ms, home - 90);

  // "<GGGGECEGAAB" with "M61122224318": each note's pitch, how long it sounds
  // and the silence after it.
  const struct {
    int hz, on, rest;
  } FANFARE[] = {{392, 400, 80}, {392, 66, 13},  {392, 66, 13},  {392, 133, 26},
                 {329, 133, 26}, {261, 133, 26}, {329, 133, 26}, {392, 266, 53},
                 {440, 200, 40}, {440, 66, 13},  {494, 533, 106}};
  long at = home;
  for (const auto& note : FANFARE) {
    SCOPED_TRACE("fanfare note of " + std::to_string(note.hz) + " Hz at " + std::to_string(at));
    ASSERT_LT(f + 1, tones.size());
    EXPECT_EQ(tones[f].ms, at);
    EXPECT_EQ(tones[f].hz, note.hz);
    EXPECT_EQ(tones[f + 1].ms, at + note.on);
    EXPECT_EQ(tones[f + 1].hz, 0);
    at += note.on + note.rest;
    f += 2;
  }
  const long fanfare_end = at;
  EXPECT_EQ(fanfare_end - home, 2551) << "the fanfare's length";

  // Then the tally: its first claimed point beeps at 520 Hz, and the closing
  // melody G5, E5 ends it.
  ASSERT_LT(f + 1, tones.size());
  EXPECT_EQ(tones[f].ms, fanfare_end) << "the tally switches the tone off first";
  EXPECT_EQ(tones[f].hz, 0);
  EXPECT_EQ(tones[f + 1].hz, 520);
  long closing = -1;
  for (size_t i = f; i + 2 < tones.size(); ++i)
    if (tones[i].hz == 784 && tones[i + 2].hz == 659) {
      closing = tones[i].ms;
      break;
    }
  ASSERT_GT(closing, fanfare_end) << "the tally's closing melody";

  // Pictures: half-way through the fanfare, early in the tally, during the
  // closing melody, and a second into the next round.
  const long next_round = closing + 399 + 2399;
  ASSERT_EQ(
      play(dir, std::to_string(next_round + 1000),
           {"--snap", std::to_string(home + 1200) + ":fanfare", "--snap",
            std::to_string(fanfare_end + 1700) + ":tally", "--snap",
            std::to_string(closing + 100) + ":closing", "--end", "next", "--state", "next.json"}),
      4);

  // During the fanfare the loop's inside (where the enemy is shut in) is
  // still open field, index 0, shown white by the flash; everything outside
  // the loop is captured; the frame is in claimed colour.
  const std::string fanfare = read_all(dir + "/fanfare.pgm");
  EXPECT_EQ(pgm_pixel(fanfare, 100, 200), 0) << "inside the loop";
  EXPECT_EQ(pgm_pixel(fanfare, 500, 300), 14) << "the captured right half";
  EXPECT_EQ(pgm_pixel(fanfare, 16, 300), 14) << "the captured strip beside the left frame";
  EXPECT_EQ(pgm_pixel(fanfare, 12, 61), 14) << "the field's corner";
  EXPECT_EQ(pgm_pixel(fanfare, 10, 58), 2) << "the outer frame line";
  EXPECT_EQ(pgm_pixel(fanfare, 11, 200), 2) << "the inner frame line";
  EXPECT_EQ(pgm_pixel(fanfare, 290, 300), 2) << "the closing cut, now claimed";

  // The tally counts with the frame still claimed.
  const std::string tally = read_all(dir + "/tally.pgm");
  EXPECT_EQ(pgm_pixel(tally, 10, 58), 2);
  EXPECT_EQ(pgm_pixel(tally, 630, 390), 2);
  EXPECT_EQ(pgm_pixel(tally, 100, 200), 0);

  // The round's life is back once the tally ends, the score has grown by its
  // count, and the level goes up after the tally.
  ASSERT_EQ(play(dir, std::to_string(closing + 100), {"--state", "closing.json"}), 4);
  const std::string closing_state = read_all(dir + "/closing.json");
  EXPECT_EQ(state_number(closing_state, "lives"), 3) << "three lives again, as before the round";
  EXPECT_EQ(state_number(closing_state, "level"), 1);
  const int score = state_number(closing_state, "score");
  EXPECT_GT(score, 50) << "outside the loop is more than half the grid";
  EXPECT_LT(score, 100) << "the loop's inside is still open";
  const std::string closing_pgm = read_all(dir + "/closing.pgm");
  EXPECT_EQ(pgm_area(closing_pgm, 192, 0, 239, 31), drawn_area("3", 15, 192, 0, 239, 31))
      << "the HUD shows the life given back";
  EXPECT_EQ(pgm_area(closing_pgm, 432, 0, 623, 31),
            drawn_area(std::to_string(score), 15, 432, 0, 623, 31))
      << "the HUD shows the new score";

  // Level 2 starts: a fresh field in a deadly frame, the player on the start
  // block, and the HUD showing the lives left after this round's.
  const std::string next_state = read_all(dir + "/next.json");
  EXPECT_EQ(state_number(next_state, "level"), 2);
  EXPECT_EQ(state_number(next_state, "lives"), 2);
  EXPECT_EQ(state_number(next_state, "score"), score);
  EXPECT_EQ(state_number(next_state, "player_x"), 322);
  EXPECT_EQ(state_number(next_state, "player_y"), 210);
  const std::string next = read_all(dir + "/next.pgm");
  EXPECT_EQ(pgm_pixel(next, 10, 58), 12) << "the frame is deadly again";
  EXPECT_EQ(pgm_pixel(next, 500, 300), 0) << "the captured ground is gone";
  EXPECT_EQ(pgm_pixel(next, 290, 239), 2) << "the start block";
  EXPECT_EQ(pgm_area(next, 192, 0, 239, 31), drawn_area("2", 14, 192, 0, 239, 31))
      << "the HUD's lives";
  EXPECT_EQ(pgm_area(next, 432, 0, 623, 31), drawn_area(std::to_string(score), 15, 432, 0, 623, 31))
      << "the HUD's score carried into level 2";
}

}  // namespace
