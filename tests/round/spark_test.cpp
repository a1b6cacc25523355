// Sparks: where they start, how far they run, what stops them, the kill and
// the rising tone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "round/case_name.h"
#include "round/round.h"
#include "round/round_chance.h"
#include "round/round_field.h"
#include "support/game_fixture.h"

namespace {

using Tones = std::vector<std::string>;

// Where the next spark starts, its step and its length, as its five draws
// give them on the 640 x 400 screen.
struct SparkPlan {
  // (x, y) is the top left pixel of the 2 x 2 start cell. One of sx and sy is 0 and the other is 2
  // or -2, a cell's width; length counts cells, not pixels.
  int x, y, sx, sy, length;
};

SparkPlan next_spark() {
  // The order of the five draws is part of the prediction: column, row, direction, shift, length.
  // Swapping two of them would give a plan that fire_spark does not follow from the same seed.
  SparkPlan p{};
  p.x = scaled_draw(153) * 4 + 14;
  p.y = scaled_draw(81) * 4 + 62;
  // The direction comes from one draw of 0 to 3: 0 is up, 1 left, 2 down and 3 right. For q = 3,
  // sx = 2 * 3 - 4 = 2 and sy = 0.
  const int q = scaled_draw(4);
  p.sx = q % 2 != 0 ? 2 * q - 4 : 0;
  p.sy = q % 2 == 0 ? 2 * q - 2 : 0;
  // k is -1, 0 or 1 and moves the start one cell back, not at all, or one cell forward along the
  // spark's own direction. A spark running right from x 14 can so start at 12.
  const int k = scaled_draw(3) - 1;
  p.x += k * p.sx;
  p.y += k * p.sy;
  // level + 30 and the length are 16-bit numbers, as in the game.
  const int draw = scaled_draw(static_cast<int16_t>(game.level + 30));
  p.length = static_cast<int16_t>(draw + game.level / 10 + 2);
  return p;
}

// Seeds the generator for the first spark that `wanted` accepts.
bool seed_spark(const std::function<bool(const SparkPlan&)>& wanted, SparkPlan& plan) {
  // The plan is overwritten at every try and ends as the accepted one. Nothing may draw a random
  // number between this call and fire(), or the spark leaves the plan; painting in between is
  // fine.
  return seed_for([&] {
    plan = next_spark();
    return wanted(plan);
  });
}

// A spark in the open field running right, far from every bound.
bool open_rightward(const SparkPlan& p, int min_length) {
  // The limit of 620 keeps even the cell after the last one inside the field, which ends at 629,
  // so a test can read that cell as empty ground.
  return p.sx == 2 && p.x >= 100 && p.x <= 400 && p.y >= 100 && p.y <= 300 &&
         p.length >= min_length && p.x + 2 * p.length <= 620;
}

// An empty round at `level`; the spark is fired as the enemy's draw fires it,
// with the fill in edge colour.
void set_up_spark_field(int16_t level) {
  // The level has to be in place before setup_round runs. clear_field follows it because the
  // set-up draws the start block, claimed ground that would stop a spark.
  game.level = level;
  setup_round();
  clear_field();
}

int16_t fire() {
  // The fill colour is shared by all drawing, and the tests paint walls and cells before firing,
  // so it is set again here, last.
  set_solid_fill(COLOR_EDGE);
  return fire_spark();
}

struct ToneCase {
  const char* name;
  int16_t level;
  const char* keys;
  int16_t sound_on;
  int ms_per_cell;
};

class SparkRun : public testing::TestWithParam<ToneCase> {};

TEST_P(SparkRun, PaintsItsLengthWithARisingTone) {
  const ToneCase c = GetParam();
  SparkPlan plan{};
  std::vector<int> cells;
  int after = -1;
  const headless::Result r = run_headless(hold(c.keys), [&] {
    enter_game();
    game.sound_on = c.sound_on;
    set_up_spark_field(c.level);
    // A failed ASSERT leaves only the callback. The checks after the run still take place, on
    // starting values such as after = -1.
    ASSERT_TRUE(seed_spark([](const SparkPlan& p) { return open_rightward(p, 8); }, plan));
    ASSERT_EQ(fire(), ROUND_GOES_ON);
    for (int i = 0; i < plan.length; ++i) cells.push_back(cell_colour(plan.x + 2 * i, plan.y));
    after = cell_colour(plan.x + 2 * plan.length, plan.y);
  });
  EXPECT_EQ(cells, std::vector<int>(plan.length, COLOR_EDGE));
  EXPECT_EQ(after, COLOR_EMPTY);
  Tones want;
  // Cell i sounds at 400 + 12 * i Hz when i cells' time has passed. With the sound off no "on"
  // entry is expected, but the closing "off" and the running time stay the same.
  for (int i = 0; i < plan.length; ++i) {
    if (c.sound_on != 0) {
      want.push_back(std::to_string(c.ms_per_cell * i) + " on " + std::to_string(400 + 12 * i));
    }
  }
  want.push_back(std::to_string(c.ms_per_cell * plan.length) + " off");
  EXPECT_EQ(r.tones, want);
  EXPECT_EQ(r.end_ms, c.ms_per_cell * plan.length);
}

// A cell takes 28 ms at level 1 and at level 20 alike, and 6 ms while SHIFT is held.
INSTANTIATE_TEST_SUITE_P(
    Spark, SparkRun,
    testing::Values(ToneCase{"level_1", 1, "", 1, 28}, ToneCase{"level_20", 20, "", 1, 28},
                    ToneCase{"fast_with_shift", 1, "SHIFT", 1, 6},
                    ToneCase{"silent_but_as_slow", 1, "", 0, 28},
                    // level + 30 wraps to -32739: the length draw is
                    // negative and only level / 10 + 2 = 3278 makes up for
                    // it, so some sparks at this level are short.
                    ToneCase{"level_32767_wraps_its_length", 32767, "", 1, 28}),
    CaseName());

struct LengthCase {
  const char* name;
  int16_t level;
  int shortest, longest;
};

class SparkLength : public testing::TestWithParam<LengthCase> {};

// The number of edge cells painted rightwards from (x, y).
int cells_painted_from(int x, int y) {
  // A cell whose four pixels differ reads as -1 and ends the count, as does any other colour; the
  // result is 0 when the start cell itself is not edge.
  int n = 0;
  while (cell_colour(x + 2 * n, y) == COLOR_EDGE) ++n;
  return n;
}

TEST_P(SparkLength, RunsFromTheLevelsShortestToItsLongest) {
  const LengthCase c = GetParam();
  int painted[2] = {-1, -1};
  run_headless("", [&] {
    enter_game();
    set_up_spark_field(c.level);
    const int wanted[2] = {c.shortest, c.longest};
    for (int i = 0; i < 2; ++i) {
      SparkPlan plan{};
      ASSERT_TRUE(seed_spark(
          [&](const SparkPlan& p) { return open_rightward(p, 0) && p.length == wanted[i]; }, plan));
      ASSERT_EQ(fire(), ROUND_GOES_ON);
      painted[i] = cells_painted_from(plan.x, plan.y);
      // The first line must go before the second spark is fired. Sparks run on through edge
      // colour, so leftover cells in its path would be counted as its own.
      clear_field();
    }
  });
  EXPECT_EQ(painted[0], c.shortest);
  EXPECT_EQ(painted[1], c.longest);
}

// The length is a draw below level + 30, plus level / 10 + 2. At level 10 that is 0 to 39 plus 3,
// so 3 to 42; at level 1 it is 0 to 30 plus 2.
INSTANTIATE_TEST_SUITE_P(Spark, SparkLength,
                         testing::Values(LengthCase{"level_1", 1, 2, 32},
                                         LengthCase{"level_10", 10, 3, 42},
                                         LengthCase{"level_20", 20, 4, 53}),
                         CaseName());

struct PreTestCase {
  const char* name;
  int cell;  // 0 the start cell, 1 the one after it
  int colour;
};

class PreTest : public testing::TestWithParam<PreTestCase> {};

TEST_P(PreTest, ASparkIntoGroundThatIsNotOpenIsNotFired) {
  const PreTestCase c = GetParam();
  SparkPlan plan{};
  int16_t result = -1;
  bool untouched = true;
  const headless::Result r = run_headless("", [&] {
    enter_game();
    set_up_spark_field(1);
    ASSERT_TRUE(seed_spark([](const SparkPlan& p) { return open_rightward(p, 8); }, plan));
    paint_cell(c.colour, plan.x + 2 * c.cell, plan.y);
    result = fire();
    for (int i = 0; i < plan.length; ++i) {
      const int want = i == c.cell ? c.colour : COLOR_EMPTY;
      untouched &= cell_colour(plan.x + 2 * i, plan.y) == want;
    }
  });
  EXPECT_EQ(result, ROUND_GOES_ON);
  EXPECT_TRUE(untouched);
  // A spark refused by the tests of its first two cells leaves no trace in sound either, not even
  // the closing "off", and takes no time.
  EXPECT_TRUE(r.tones.empty());
  EXPECT_EQ(r.end_ms, 0);
}

// Even the colours of the player and the cut only prevent the spark here. They kill when met
// further on, as SparkKill shows with the fourth cell.
INSTANTIATE_TEST_SUITE_P(Spark, PreTest,
                         testing::Values(PreTestCase{"start_claimed", 0, COLOR_CLAIMED},
                                         PreTestCase{"start_cut", 0, COLOR_CUT},
                                         PreTestCase{"start_player", 0, COLOR_PLAYER},
                                         PreTestCase{"second_claimed", 1, COLOR_CLAIMED},
                                         PreTestCase{"second_cut", 1, COLOR_CUT},
                                         PreTestCase{"second_player", 1, COLOR_PLAYER}),
                         CaseName());

struct BoundsCase {
  const char* name;
  std::function<bool(const SparkPlan&)> wanted;
  int last;  // along the spark's axis: the last cell painted, or -1 for none
  int stop;  // the first cell the spark may not paint
};

class Bounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(Bounds, KeepTheSparkOffTheFrameStrip) {
  const BoundsCase& c = GetParam();
  SparkPlan plan{};
  int last = -1, stop = -1;
  int painted = 0;
  const headless::Result r = run_headless("", [&] {
    enter_game();
    set_up_spark_field(1);
    ASSERT_TRUE(seed_spark(c.wanted, plan));
    ASSERT_EQ(fire(), ROUND_GOES_ON);
    // The cell at `along` on the spark's line.
    auto on_line = [&](int along) {
      return plan.sx != 0 ? cell_colour(along, plan.y) : cell_colour(plan.x, along);
    };
    if (c.last >= 0) last = on_line(c.last);
    stop = on_line(c.stop);
    // The count covers the field alone, because the frame around it is drawn in edge colour too.
    for (int y = 60; y <= 389; ++y) {
      for (int x = 12; x <= 629; ++x) painted += gfx_get_pixel(x, y) == COLOR_EDGE;
    }
  });
  if (c.last >= 0) {
    EXPECT_EQ(last, COLOR_EDGE);
  } else {
    EXPECT_EQ(painted, 0);
  }
  EXPECT_EQ(stop, COLOR_EMPTY);
  ASSERT_FALSE(r.tones.empty());
  EXPECT_EQ(r.tones.back(), std::to_string(r.end_ms) + " off");  // tone_off in every case
}

// Starts and steps are even, so a rightward spark has cells at 626 and 628. Each running case asks
// for a length that would reach the stop cell if no bound held: with x = 600 and length 15 the
// last cell would lie at 628.
INSTANTIATE_TEST_SUITE_P(
    Spark, Bounds,
    testing::Values(
        // Shifted back from x 14 to 12: past the pre-tests, stopped at once.
        BoundsCase{"shifted_back_from_x_14",
                   [](const SparkPlan& p) { return p.x == 12 && p.sx == 2; }, -1, 12},
        BoundsCase{"shifted_back_from_y_62",
                   [](const SparkPlan& p) { return p.y == 60 && p.sy == 2; }, -1, 60},
        BoundsCase{
            "running_right",
            [](const SparkPlan& p) { return p.sx == 2 && p.x >= 600 && p.x + 2 * p.length > 628; },
            626, 628},
        BoundsCase{
            "running_down",
            [](const SparkPlan& p) { return p.sy == 2 && p.y >= 360 && p.y + 2 * p.length > 388; },
            386, 388},
        BoundsCase{
            "running_left",
            [](const SparkPlan& p) { return p.sx == -2 && p.x <= 40 && p.x - 2 * p.length < 12; },
            14, 12},
        BoundsCase{
            "running_up",
            [](const SparkPlan& p) { return p.sy == -2 && p.y <= 90 && p.y - 2 * p.length < 60; },
            62, 60}),
    CaseName());

TEST(Spark, StopsInFrontOfClaimedGround) {
  SparkPlan plan{};
  std::vector<int> cells;
  const headless::Result r = run_headless("", [&] {
    enter_game();
    set_up_spark_field(1);
    ASSERT_TRUE(seed_spark([](const SparkPlan& p) { return open_rightward(p, 8); }, plan));
    // The wall stands on the fourth cell, beyond the two tested before firing, so the spark starts
    // and paints three cells: 3 * 28 = 84 ms.
    paint(COLOR_CLAIMED, plan.x + 6, 60, plan.x + 7, 389);
    ASSERT_EQ(fire(), ROUND_GOES_ON);
    for (int i = 0; i < 5; ++i) cells.push_back(cell_colour(plan.x + 2 * i, plan.y));
  });
  EXPECT_EQ(cells,
            (std::vector<int>{COLOR_EDGE, COLOR_EDGE, COLOR_EDGE, COLOR_CLAIMED, COLOR_EMPTY}));
  EXPECT_EQ(r.tones, (Tones{"0 on 400", "28 on 412", "56 on 424", "84 off"}));
}

TEST(Spark, RunsOnThroughTheEnemyAndOlderSparkLines) {
  SparkPlan plan{};
  std::vector<int> cells;
  run_headless("", [&] {
    enter_game();
    set_up_spark_field(1);
    ASSERT_TRUE(seed_spark([](const SparkPlan& p) { return open_rightward(p, 8); }, plan));
    // An edge-coloured column crosses the path at the third cell. Reaching the full planned length
    // shows that the spark did not stop there.
    paint(COLOR_EDGE, plan.x + 4, 60, plan.x + 5, 389);
    ASSERT_EQ(fire(), ROUND_GOES_ON);
    for (int i = 0; i < plan.length; ++i) cells.push_back(cell_colour(plan.x + 2 * i, plan.y));
  });
  EXPECT_EQ(cells, std::vector<int>(plan.length, COLOR_EDGE));
}

class SparkKill : public testing::TestWithParam<int> {};

TEST_P(SparkKill, ReachingThePlayerOrTheCutKillsThere) {
  SparkPlan plan{};
  int16_t result = -1;
  bool circle = false;
  std::vector<int> cells;
  run_headless("", [&] {
    enter_game();
    set_up_spark_field(1);
    ASSERT_TRUE(seed_spark([](const SparkPlan& p) { return open_rightward(p, 8); }, plan));
    // The target sits on the fourth cell; on the first or second it would keep the spark from
    // being fired at all.
    paint_cell(GetParam(), plan.x + 6, plan.y);
    result = fire();
    circle = death_circle_round(plan.x + 6, plan.y);
    // The three painted cells lie within 6 pixels of the death circle's centre, inside its radius
    // of 12, so they can still be read after the kill.
    for (int i = 0; i < 3; ++i) cells.push_back(cell_colour(plan.x + 2 * i, plan.y));
  });
  EXPECT_EQ(result, ROUND_ENDED);
  EXPECT_TRUE(circle);
  EXPECT_EQ(cells, std::vector<int>(3, COLOR_EDGE));
}

INSTANTIATE_TEST_SUITE_P(Spark, SparkKill, testing::Values(COLOR_PLAYER, COLOR_CUT));

}  // namespace
