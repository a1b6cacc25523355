// The round's set-up: the screen, the HUD, the start block, the player and
// the enemy's start, the life taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/machine.h"
#include "round/round.h"
#include "round/round_field.h"
#include "support/game_fixture.h"

namespace {

// Runs setup_round on the headless machine and compares what it leaves behind with worked values.
// Inside the run_headless callback a test calls enter_game, writes the fields its case needs into
// the shared `game` state, calls setup_round, and copies fields and pixels into locals. The
// expectations on those locals follow once the run is over. Where drawn text is checked, the
// screen is read first and then painted over with a reference drawing, so those checks come last
// in their callback.
struct ThresholdCase {
  int16_t level, threshold;
};

class SparkThreshold : public testing::TestWithParam<ThresholdCase> {};

TEST_P(SparkThreshold, FallsWithTheLevelAndStopsAt1160) {
  const ThresholdCase c = GetParam();
  int16_t threshold = 0;
  run_headless("", [&] {
    enter_game();
    game.level = c.level;
    setup_round();
    threshold = game.spark_threshold;
  });
  EXPECT_EQ(threshold, c.threshold);
}

// The values follow 1200 - 2 * level down to 1160. Level 19 gives 1162 and level 20 gives 1160
// exactly; level 21 would give 1158 and level 50 would give 1100, so these two show the floor.
INSTANTIATE_TEST_SUITE_P(SetUp, SparkThreshold,
                         testing::Values(ThresholdCase{1, 1198}, ThresholdCase{19, 1162},
                                         ThresholdCase{20, 1160}, ThresholdCase{21, 1160},
                                         ThresholdCase{50, 1160}));

TEST(SetUp, StartsTheRoundWalkingWithTheEnemyHeadingRightAndDown) {
  std::vector<int16_t> got;
  run_headless("", [&] {
    enter_game();
    // These six fields get values a round must not start with, so the test fails if setup_round
    // leaves one of them alone.
    game.quit_requested = 1;
    game.cutting = 1;
    game.enemy_head = 5;
    game.enemy_dx = -2;
    game.enemy_dy = -2;
    game.trail_colour = COLOR_CUT;
    setup_round();
    got = {game.quit_requested, game.cutting,      game.enemy_head,      game.enemy_dx,
           game.enemy_dy,       game.trail_colour, game.column_marks_on, game.row_marks_on};
  });
  EXPECT_EQ(got, (std::vector<int16_t>{0, 0, 0, 2, 2, COLOR_CLAIMED, 1, 1}));
}

TEST(SetUp, DrawsTheFrameTheMarginAndAnEmptyField) {
  struct Expect {
    int x, y, colour;
  };
  // The points step inwards through nested rectangles: a one-pixel edge at 0 and 639, the margin,
  // a two-pixel edge at x 10-11 and 630-631, then the field from (12, 60) to (629, 389). The last
  // point lies just above the outer edge.
  const Expect points[] = {
      {0, 50, COLOR_EDGE},      {639, 399, COLOR_EDGE},   {320, 50, COLOR_EDGE},
      {1, 51, COLOR_MARGIN},    {1, 54, COLOR_MARGIN},    {638, 398, COLOR_MARGIN},
      {9, 200, COLOR_MARGIN},   {632, 200, COLOR_MARGIN}, {320, 57, COLOR_MARGIN},
      {320, 392, COLOR_MARGIN}, {10, 58, COLOR_EDGE},     {631, 391, COLOR_EDGE},
      {10, 200, COLOR_EDGE},    {320, 391, COLOR_EDGE},   {11, 59, COLOR_EDGE},
      {630, 390, COLOR_EDGE},   {12, 60, COLOR_EMPTY},    {629, 389, COLOR_EMPTY},
      {12, 389, COLOR_EMPTY},   {629, 60, COLOR_EMPTY},   {100, 49, COLOR_EMPTY},
  };
  std::vector<int> got;
  std::vector<int> want;
  run_headless("", [&] {
    enter_game();
    // Something of an earlier round on the field.
    paint(COLOR_CUT, 12, 60, 629, 389);
    setup_round();
    for (const Expect& p : points) {
      got.push_back(gfx_get_pixel(p.x, p.y));
      want.push_back(p.colour);
    }
  });
  EXPECT_EQ(got, want);
}

struct BlockCase {
  int16_t score;
  int left, top, right, bottom;
  int16_t player_x, player_y;
};

class StartBlock : public testing::TestWithParam<BlockCase> {};

TEST_P(StartBlock, IsClaimedAndThePlayerStartsOnItsTopRow) {
  const BlockCase c = GetParam();
  bool inside = true;
  bool outside = true;
  int16_t at[2] = {};
  run_headless("", [&] {
    enter_game();
    game.score = c.score;
    setup_round();
    // Four corners stand for the block, and the eight pixels touching them from outside show that
    // it is not a pixel larger.
    for (int x : {c.left, c.right}) {
      for (int y : {c.top, c.bottom}) inside &= gfx_get_pixel(x, y) == COLOR_CLAIMED;
    }
    for (int y : {c.top, c.bottom}) {
      outside &= gfx_get_pixel(c.left - 1, y) == COLOR_EMPTY;
      outside &= gfx_get_pixel(c.right + 1, y) == COLOR_EMPTY;
    }
    for (int x : {c.left, c.right}) {
      outside &= gfx_get_pixel(x, c.top - 1) == COLOR_EMPTY;
      outside &= gfx_get_pixel(x, c.bottom + 1) == COLOR_EMPTY;
    }
    at[0] = game.player_x;
    at[1] = game.player_y;
  });
  EXPECT_TRUE(inside);
  EXPECT_TRUE(outside);
  EXPECT_EQ(at[0], c.player_x);
  EXPECT_EQ(at[1], c.player_y);
}

// A score of 1000 switches from the 62 x 30 block to the 10 x 10 one. The corners are inclusive:
// 351 - 290 + 1 = 62.
INSTANTIATE_TEST_SUITE_P(SetUp, StartBlock,
                         testing::Values(BlockCase{999, 290, 210, 351, 239, 322, 210},
                                         BlockCase{1000, 318, 218, 327, 227, 322, 218}));

TEST(SetUp, TheLargeBlockLeavesItsHalfGridStepsInTheProbe) {
  int16_t probe[2] = {};
  run_headless("", [&] {
    enter_game();
    setup_round();
    probe[0] = game.probe_x;
    probe[1] = game.probe_y;
  });
  EXPECT_EQ(probe[0], 34);
  EXPECT_EQ(probe[1], 18);
}

// The start point the set-up must choose after seed s: y is drawn first, then
// x, until the point is open field 96 pixels from the player, in x or in y.
void expected_enemy_start(int16_t px, int16_t py, int& x, int& y) {
  for (;;) {
    // The product needs 32 bits, since 32767 * 42 does not fit in 16. The quotient is 0 to 41, so
    // y runs from 60 to 224 in steps of 4; a draw of 16384 gives 21 and y = 144.
    y = static_cast<int>(static_cast<int32_t>(rand15()) * 42 / 32768) * 4 + 60;
    // x runs from 0 to 316. Columns 0, 4 and 8 lie on the frame and margin, so the colour test
    // below turns them down, and another pair is drawn.
    x = static_cast<int>(static_cast<int32_t>(rand15()) * 80 / 32768) * 4;
    const bool open = gfx_get_pixel(x, y) == COLOR_EMPTY;
    // One axis is enough. With the player at (322, 210), x = 224 is 98 away and passes at any y,
    // while x = 228 is 94 away and needs y = 112 or less.
    if (open && (std::abs(x - px) >= 96 || std::abs(y - py) >= 96)) return;
  }
}

TEST(SetUp, TheEnemyStartsOnOpenFieldInTheUpperLeftQuarterAwayFromThePlayer) {
  int failures = 0;
  int predicted_wrong = 0;
  run_headless("", [&] {
    enter_game();
    game.enemy_len = 32;
    for (int s = 0; s < 400; ++s) {
      game.score = static_cast<int16_t>(s % 2 == 0 ? 999 : 1000);
      // setup_round takes a life, so the count is put back before each of the 400 rounds.
      game.lives = 3;
      // Seeding directly before setup_round lets the same draws be repeated below. The two points
      // agree only if the set-up draws nothing before it picks the enemy's start.
      seed_random(static_cast<uint16_t>(s));
      setup_round();
      const int x = game.enemy_x[0];
      const int y = game.enemy_y[0];
      bool ok = x % 4 == 0 && y % 4 == 0 && x >= 12 && x <= 316 && y >= 60 && y <= 224;
      ok &= gfx_get_pixel(x, y) == COLOR_EMPTY;
      ok &= std::abs(x - game.player_x) >= 96 || std::abs(y - game.player_y) >= 96;
      for (int i = 0; i < 32; ++i) ok &= game.enemy_x[i] == x && game.enemy_y[i] == y;
      if (!ok) ++failures;

      // The same draws on the finished field pick the same point: nothing the
      // set-up draws afterwards lies in the quarter.
      seed_random(static_cast<uint16_t>(s));
      int ex = 0, ey = 0;
      expected_enemy_start(game.player_x, game.player_y, ex, ey);
      if (ex != x || ey != y) ++predicted_wrong;
    }
  });
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(predicted_wrong, 0);
}

// True when the lives box shows exactly `text` in colour 14, as gfx_text
// draws it on a cleared box.
bool lives_box_shows(const char* text) {
  // The box is copied before the reference is drawn, because the reference goes into the same
  // pixels and destroys what the set-up drew.
  std::vector<int> shown;
  for (int y = 0; y <= 31; ++y) {
    for (int x = 192; x <= 239; ++x) shown.push_back(gfx_get_pixel(x, y));
  }
  paint(COLOR_EMPTY, 192, 0, 239, 31);
  gfx_set_colour(14);
  gfx_text(192, 0, text);
  std::vector<int> reference;
  for (int y = 0; y <= 31; ++y) {
    for (int x = 192; x <= 239; ++x) reference.push_back(gfx_get_pixel(x, y));
  }
  // Without this check two blank boxes would match if gfx_text had drawn nothing.
  bool drawn = false;
  for (int c : reference) drawn |= c == 14;
  return drawn && shown == reference;
}

struct LivesCase {
  int16_t lives_before;
  int16_t lives_after;
  const char* shown;
};

class LivesHud : public testing::TestWithParam<LivesCase> {};

TEST_P(LivesHud, ShowsTheLivesLeftAfterThisRound) {
  const LivesCase c = GetParam();
  int16_t lives = 0;
  bool shows = false;
  run_headless("", [&] {
    enter_game();
    game.lives = c.lives_before;
    setup_round();
    lives = game.lives;
    shows = lives_box_shows(c.shown);
  });
  EXPECT_EQ(lives, c.lives_after);
  EXPECT_TRUE(shows);
}

INSTANTIATE_TEST_SUITE_P(SetUp, LivesHud,
                         testing::Values(LivesCase{1, 0, "0"}, LivesCase{3, 2, "2"},
                                         LivesCase{11, 10, "10"}));

TEST(SetUp, ShowsTheScoreInColour15) {
  bool shows = false;
  run_headless("", [&] {
    enter_game();
    game.score = 4321;
    setup_round();
    std::vector<int> shown;
    for (int y = 0; y <= 31; ++y) {
      for (int x = 432; x <= 527; ++x) shown.push_back(gfx_get_pixel(x, y));
    }
    paint(COLOR_EMPTY, 432, 0, 527, 31);
    gfx_set_colour(15);
    gfx_text(432, 0, "4321");
    std::vector<int> reference;
    for (int y = 0; y <= 31; ++y) {
      for (int x = 432; x <= 527; ++x) reference.push_back(gfx_get_pixel(x, y));
    }
    // The second condition refuses a box of nothing but colour 0, which would otherwise match a
    // reference that failed to draw.
    shows = shown == reference && shown != std::vector<int>(shown.size(), 0);
  });
  EXPECT_TRUE(shows);
}

}  // namespace
