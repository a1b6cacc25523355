// The tally at a round's end: the grid of claimed points counted into the
// score, its marks, its tones, its skip keys and the extra life.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "base/helpers.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "round/round.h"
#include "support/game_fixture.h"

namespace {

using Tones = std::vector<std::string>;

// The tally point of column i and row j on 640 x 400.
int point_x(int i) { return 14 + 68 * i; }
int point_y(int j) { return 62 + 36 * j; }

void empty_field() {
  enter_game();
  draw_field_frame(COLOR_EDGE);
}

void cell(int x, int y, int colour) {
  set_solid_fill(colour);
  plot_cell(x, y);
}

// The first n tally points in the order the tally visits them, claimed.
void claim_points(int n) {
  for (int k = 0; k < n; ++k) cell(point_x(k % 10), point_y(k / 10), COLOR_CLAIMED);
}

// How many pixels of the rectangle have this colour.
int pixels_of(int colour, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) n += gfx_get_pixel(x, y) == colour ? 1 : 0;
  }
  return n;
}

TEST(Tally, CountsEveryPointThatIsNotOpenFieldAndMarksThemAll) {
  int16_t score = 0, probe_x = 0, probe_y = 0, player_x = 0, player_y = 0;
  const headless::Result r = run_headless("", [&] {
    empty_field();
    claim_points(10);                            // the whole first row
    cell(point_x(3), point_y(5), COLOR_CUT);     // a captured region counts
    cell(point_x(4), point_y(5), COLOR_PLAYER);  // the player's cell counts
    cell(point_x(5), point_y(5), COLOR_TALLY);   // the circle of a death counts
    cell(point_x(6), point_y(5), COLOR_EDGE);    // the enemy or a spark is open
    cell(point_x(7), point_y(5), COLOR_MARGIN);  // open too
    game.score = 40;
    tally_round(0);
    score = game.score;
    probe_x = game.probe_x;
    probe_y = game.probe_y;
    player_x = game.player_x;
    player_y = game.player_y;
  });
  EXPECT_EQ(score, 53);
  EXPECT_EQ(r.end_ms, 7298 + 30 * 13);
  EXPECT_EQ(probe_x, 612);
  EXPECT_EQ(probe_y, 324);
  EXPECT_EQ(player_x, 680);
  EXPECT_EQ(player_y, 360);
  for (int j = 0; j < 10; ++j) {
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(gfx_get_pixel(point_x(i), point_y(j)), COLOR_TALLY) << i << "," << j;
    }
  }
  // The new score stands on the HUD in colour 15; the count and label are gone.
  EXPECT_GT(pixels_of(15, 432, 0, 503, 31), 0);
  EXPECT_EQ(pixels_of(15, 504, 0, 623, 31), 0);
}

// The pixels of the tally's HUD part, x 504 to 623.
std::vector<int> tally_hud() {
  std::vector<int> pixels;
  for (int y = 0; y <= 31; ++y) {
    for (int x = 504; x <= 623; ++x) pixels.push_back(gfx_get_pixel(x, y));
  }
  return pixels;
}

TEST(Tally, TheLabelAndTheRunningCountStandRightOfTheScore) {
  // Stopped half-way through the grid: "+" at 528 and the count in the box
  // at 552, as the text "+N" at 528 would show them.
  struct Case {
    int claimed;
    const char* shown;
  };
  for (const Case c : {Case{0, "+0"}, Case{2, "+2"}, Case{7, "+7"}}) {
    SCOPED_TRACE(c.shown);
    run_headless("", [&] {
      empty_field();
      gfx_set_colour(15);
      gfx_text(528, 0, c.shown);
    });
    const std::vector<int> expected = tally_hud();
    ASSERT_GT(std::count(expected.begin(), expected.end(), 15), 0);
    headless::Config during;
    during.until_ms = 1500 + 30 * c.claimed;  // 50 points walked
    run_headless(
        "",
        [&] {
          empty_field();
          claim_points(c.claimed);
          tally_round(0);
        },
        during);
    EXPECT_EQ(tally_hud(), expected);
  }
}

TEST(Tally, ATallyWithNothingClaimedIsSilentUntilTheClosingMelody) {
  int16_t score = 0;
  const headless::Result r = run_headless("", [&] {
    empty_field();
    game.score = 250;
    tally_round(1);
    score = game.score;
  });
  EXPECT_EQ(r.tones, Tones({"0 off", "4500 on 784", "4833 off", "4899 on 659", "5232 off"}));
  EXPECT_EQ(r.end_ms, 7298);
  EXPECT_EQ(score, 250);
}

TEST(Tally, EachClaimedPointSoundsHigherAndTheTallyTakesItsTime) {
  // Points 0 and 2 of the first row claimed, the other 98 open.
  const Tones expected = {"0 off",       "0 on 520", "60 off",      "90 on 540", "150 off",
                          "4560 on 784", "4893 off", "4959 on 659", "5292 off"};
  for (const int16_t sound_on : {1, 0}) {
    SCOPED_TRACE(sound_on ? "with sound" : "without sound");
    const headless::Result r = run_headless("", [&] {
      empty_field();
      game.sound_on = sound_on;
      cell(point_x(0), point_y(0), COLOR_CLAIMED);
      cell(point_x(2), point_y(0), COLOR_CLAIMED);
      tally_round(0);
    });
    EXPECT_EQ(r.end_ms, 7298 + 30 * 2);
    if (sound_on) {
      EXPECT_EQ(r.tones, expected);
    } else {
      EXPECT_EQ(std::count_if(r.tones.begin(), r.tones.end(),
                              [](const std::string& t) { return t.find("on") != t.npos; }),
                0);
    }
  }
}

TEST(Tally, AHeldSkipKeyDropsTheWaitsAndKeepsTheCountingToneRising) {
  const Tones expected = {"0 off",    "0 on 520", "0 on 540",   "0 on 560",
                          "0 on 784", "333 off",  "399 on 659", "732 off"};
  for (const char* script : {"0 down SHIFT\n", "0 down ESC\n"}) {
    SCOPED_TRACE(script);
    int16_t score = 0;
    const headless::Result r = run_headless(script, [&] {
      empty_field();
      claim_points(3);
      tally_round(0);
      score = game.score;
    });
    EXPECT_EQ(score, 3);
    EXPECT_EQ(r.tones, expected);
    // The closing melody and the last 2000 ms are never skipped.
    EXPECT_EQ(r.end_ms, 798 + 2000);
  }
}

TEST(Tally, ASkipKeyIsSensedAtEveryWait) {
  // SHIFT goes down while the second point's 60 ms run: the third point and
  // everything after it go unpaced, and the third tone is left on.
  const Tones expected = {"0 off",      "0 on 520",   "60 off",  "60 on 540",  "120 off",
                          "120 on 560", "120 on 784", "453 off", "519 on 659", "852 off"};
  const headless::Result r = run_headless("100 down SHIFT\n", [&] {
    empty_field();
    claim_points(3);
    tally_round(0);
  });
  EXPECT_EQ(r.tones, expected);
  EXPECT_EQ(r.end_ms, 120 + 798 + 2000);
}

TEST(Tally, AFullGridGivesTheExtraLifeOnlyAfterALevelClear) {
  struct Case {
    const char* what;
    int16_t bonus;
    int claimed;
    int16_t lives_after;
    int count_colour;  // colour of the running count at its last value
    int lives_colour;  // what the lives box shows after the tally
  };
  const Case cases[] = {
      {"level clear, full grid", 1, 100, 4, 12, 12},
      {"death, full grid", 0, 100, 3, 15, 7},
      {"level clear, 99 points", 1, 99, 3, 15, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto set_up = [&] {
      empty_field();
      claim_points(c.claimed);
      // Whatever the lives box showed before: a tally that redraws it clears it.
      set_solid_fill(7);
      gfx_fill_rect(192, 0, 239, 31);
      game.lives = 3;
      tally_round(c.bonus);
    };
    // Stopped during the 1500 ms after the last point: the count stands.
    headless::Config during;
    during.until_ms = 30 * (100 - c.claimed) + 60 * c.claimed + 700;
    const headless::Result stopped = run_headless("", set_up, during);
    EXPECT_EQ(stopped.status, headless::STATUS_UNTIL_REACHED);
    const int other = c.count_colour == 12 ? 15 : 12;
    EXPECT_GT(pixels_of(c.count_colour, 552, 0, 599, 31), 0);
    EXPECT_EQ(pixels_of(other, 552, 0, 623, 31), 0);
    // "100" runs one character into the score strip.
    EXPECT_EQ(pixels_of(c.count_colour, 600, 0, 623, 31) > 0, c.claimed == 100);

    int16_t lives = 0;
    run_headless("", [&] {
      set_up();
      lives = game.lives;
    });
    EXPECT_EQ(lives, c.lives_after);
    EXPECT_GT(pixels_of(c.lives_colour, 192, 0, 239, 31), 0);
    if (c.lives_colour != 7) {
      EXPECT_EQ(pixels_of(7, 192, 0, 239, 31), 0);
      EXPECT_EQ(pixels_of(c.lives_colour == 12 ? 15 : 12, 192, 0, 239, 31), 0);
    }
    // The count's box is cleared with the score strip.
    EXPECT_EQ(pixels_of(c.count_colour, 552, 0, 623, 31), 0);
  }
}

TEST(Tally, TheScoreStopsAtItsLargestValue) {
  int16_t score = 0;
  run_headless("0 down SHIFT\n", [&] {
    empty_field();
    claim_points(20);
    game.score = 32760;
    tally_round(0);
    score = game.score;
  });
  EXPECT_EQ(score, 32767);
}

}  // namespace
