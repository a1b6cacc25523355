// The enemy chain: unfolding, turning at the frame and at claimed ground,
// passing over edge colour, the erasures behind it, the kill, and its draw.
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

// The enemy's direction draw of the next step comes out as r, with
// `level` 1: r 0 and 1 reverse x, 2 and 3 reverse y, 1199 fires a spark.
bool seed_direction_draw(const std::function<bool(int)>& wanted) {
  return seed_for([&] { return wanted(scaled_draw(1200)); });
}

// A draw that changes nothing.
bool seed_plain_step() {
  return seed_direction_draw([](int r) { return r >= 4 && r <= 1198; });
}

// An empty field at level 1 with the chain stacked on (x, y).
void set_up_enemy(int16_t x, int16_t y, int16_t dx, int16_t dy) {
  setup_round();
  clear_field();
  place_enemy(x, y, dx, dy);
}

TEST(Enemy, TheChainUnfoldsOneSegmentAFrameAndKeepsItsLength) {
  std::vector<int> cells;
  int16_t head = -1;
  run_headless("", [&] {
    enter_game();
    set_up_enemy(40, 80, 2, 2);
    for (int i = 0; i < 12; ++i) {
      ASSERT_TRUE(seed_plain_step());
      ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
    }
    head = game.enemy_head;
    // Segments at (40 + 4k, 80 + 4k), links half-way between.
    for (int k = 0; k <= 24; ++k) cells.push_back(cell_colour(40 + 2 * k, 80 + 2 * k));
  });
  // Twelve steps of a chain of 8: the head at k = 12, the tail at k = 5.
  std::vector<int> want(25, COLOR_EMPTY);
  for (int k = 10; k <= 24; ++k) want[k] = COLOR_EDGE;
  EXPECT_EQ(cells, want);
  EXPECT_EQ(head, 12 % 8);
}

struct WallCase {
  const char* name;
  int16_t x, y, dx, dy;
  int beyond_x, beyond_y;  // where the head would have gone
};

class FrameLine : public testing::TestWithParam<WallCase> {};

TEST_P(FrameLine, TurnsTheEnemyWithoutAMoveOrAFramePixelPainted) {
  const WallCase c = GetParam();
  int16_t result = -1, head = -1, head_x = 0, head_y = 0;
  bool beyond_untouched = false;
  bool frame_intact = true;
  run_headless("", [&] {
    enter_game();
    set_up_enemy(c.x, c.y, c.dx, c.dy);
    const int before = gfx_get_pixel(c.beyond_x, c.beyond_y);
    ASSERT_TRUE(seed_plain_step());
    result = move_enemy();
    head = game.enemy_head;
    head_x = game.enemy_x[head];
    head_y = game.enemy_y[head];
    beyond_untouched = gfx_get_pixel(c.beyond_x, c.beyond_y) == before;
    for (int x = 10; x <= 631; ++x) {
      frame_intact &= gfx_get_pixel(x, 58) == COLOR_EDGE && gfx_get_pixel(x, 391) == COLOR_EDGE;
    }
    for (int x = 11; x <= 630; ++x) {
      frame_intact &= gfx_get_pixel(x, 59) == COLOR_EDGE && gfx_get_pixel(x, 390) == COLOR_EDGE;
    }
    for (int y = 58; y <= 391; ++y) {
      frame_intact &= gfx_get_pixel(10, y) == COLOR_EDGE && gfx_get_pixel(631, y) == COLOR_EDGE;
    }
    for (int y = 59; y <= 390; ++y) {
      frame_intact &= gfx_get_pixel(11, y) == COLOR_EDGE && gfx_get_pixel(630, y) == COLOR_EDGE;
    }
  });
  EXPECT_EQ(result, ROUND_GOES_ON);
  EXPECT_EQ(head, 1);
  EXPECT_EQ(head_x, c.x);  // the new head is a copy of the old one
  EXPECT_EQ(head_y, c.y);
  EXPECT_TRUE(beyond_untouched);
  EXPECT_TRUE(frame_intact);
}

INSTANTIATE_TEST_SUITE_P(Enemy, FrameLine,
                         testing::Values(WallCase{"left", 12, 200, -2, 2, 8, 204},
                                         WallCase{"right", 628, 200, 2, -2, 632, 196},
                                         WallCase{"top", 200, 60, 2, -2, 204, 56},
                                         WallCase{"bottom", 200, 388, -2, 2, 196, 392}),
                         CaseName());

struct AheadCase {
  const char* name;
  int colour;  // the cell at the head's test point (102, 102)
  bool moves;  // the head goes on to (104, 104)
  bool kills;
};

class TestPoint : public testing::TestWithParam<AheadCase> {};

TEST_P(TestPoint, DecidesTheHeadsStep) {
  const AheadCase c = GetParam();
  int16_t result = -1, head_x = 0, head_y = 0;
  int new_head = -1, link = -1;
  bool circle = false;
  run_headless("", [&] {
    enter_game();
    set_up_enemy(100, 100, 2, 2);
    paint_cell(c.colour, 102, 102);
    ASSERT_TRUE(seed_plain_step());
    result = move_enemy();
    circle = death_circle_round(102, 102);
    head_x = game.enemy_x[game.enemy_head];
    head_y = game.enemy_y[game.enemy_head];
    new_head = cell_colour(104, 104);
    link = cell_colour(102, 102);
  });
  if (c.kills) {
    EXPECT_EQ(result, ROUND_ENDED);
    EXPECT_TRUE(circle);
    return;
  }
  EXPECT_EQ(result, ROUND_GOES_ON);
  EXPECT_FALSE(circle);
  if (c.moves) {
    EXPECT_EQ(head_x, 104);
    EXPECT_EQ(head_y, 104);
    EXPECT_EQ(new_head, COLOR_EDGE);
    EXPECT_EQ(link, COLOR_EDGE);
  } else {
    EXPECT_EQ(head_x, 100);
    EXPECT_EQ(head_y, 100);
    EXPECT_EQ(new_head, COLOR_EMPTY);
    EXPECT_EQ(link, c.colour);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, TestPoint,
    testing::Values(AheadCase{"open_field", COLOR_EMPTY, true, false},
                    AheadCase{"its_own_body_or_a_spark_line", COLOR_EDGE, true, false},
                    AheadCase{"claimed_ground_turns_it", COLOR_CLAIMED, false, false},
                    AheadCase{"any_other_colour_turns_it", COLOR_TALLY, false, false},
                    AheadCase{"the_player", COLOR_PLAYER, false, true},
                    AheadCase{"the_line_being_cut", COLOR_CUT, false, true}),
    CaseName());

struct ErasureCase {
  const char* name;
  int tail, link;  // colours under the tail and its link
  int tail_after, link_after;
};

class TailErasure : public testing::TestWithParam<ErasureCase> {};

TEST_P(TailErasure, SparesCutColourAndWhatIsNotOpen) {
  const ErasureCase c = GetParam();
  int tail = -1, link = -1;
  run_headless("", [&] {
    enter_game();
    setup_round();
    clear_field();
    // A full chain from (100, 100), tail in slot 0, head in slot 7 at (128, 128).
    for (int i = 0; i < 8; ++i) {
      game.enemy_x[i] = static_cast<int16_t>(100 + 4 * i);
      game.enemy_y[i] = static_cast<int16_t>(100 + 4 * i);
    }
    game.enemy_head = 7;
    paint_cell(c.tail, 100, 100);
    paint_cell(c.link, 102, 102);
    ASSERT_TRUE(seed_plain_step());
    ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
    tail = cell_colour(100, 100);
    link = cell_colour(102, 102);
  });
  EXPECT_EQ(tail, c.tail_after);
  EXPECT_EQ(link, c.link_after);
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, TailErasure,
    testing::Values(ErasureCase{"its_own_cells", COLOR_EDGE, COLOR_EDGE, COLOR_EMPTY, COLOR_EMPTY},
                    ErasureCase{"the_line_being_cut", COLOR_CUT, COLOR_CUT, COLOR_CUT, COLOR_CUT},
                    ErasureCase{"claimed_ground", COLOR_EDGE, COLOR_CLAIMED, COLOR_EMPTY,
                                COLOR_CLAIMED},
                    ErasureCase{"the_player", COLOR_EDGE, COLOR_PLAYER, COLOR_EMPTY, COLOR_PLAYER}),
    CaseName());

TEST(Enemy, CrossingASparkLineLeavesAGapInItWhenTheTailPasses) {
  std::vector<int> line;
  run_headless("", [&] {
    enter_game();
    set_up_enemy(100, 100, 2, 2);
    paint(COLOR_EDGE, 90, 110, 140, 111);  // a horizontal spark line at y 110
    for (int i = 0; i < 12; ++i) {
      ASSERT_TRUE(seed_plain_step());
      ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
    }
    for (int x = 104; x <= 114; x += 2) line.push_back(cell_colour(x, 110));
  });
  // The chain went over it at its link (110, 110); the tail's link erasure
  // took that cell out, the rest of the line stands.
  EXPECT_EQ(line, (std::vector<int>{COLOR_EDGE, COLOR_EDGE, COLOR_EDGE, COLOR_EMPTY, COLOR_EDGE,
                                    COLOR_EDGE}));
}

struct DrawCase {
  const char* name;
  int16_t level;
  int low, high;   // the direction draw lies in low..high
  int16_t dx, dy;  // the direction afterwards, from (2, 2)
  bool spark;
};

class DirectionDraw : public testing::TestWithParam<DrawCase> {};

TEST_P(DirectionDraw, ReversesAnAxisOrFiresASpark) {
  const DrawCase c = GetParam();
  int16_t d[2] = {};
  int16_t head[2] = {};
  const headless::Result r = run_headless("", [&] {
    enter_game();
    game.level = c.level;
    set_up_enemy(200, 200, 2, 2);
    ASSERT_TRUE(seed_direction_draw([&](int v) { return v >= c.low && v <= c.high; }));
    ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
    d[0] = game.enemy_dx, d[1] = game.enemy_dy;
    head[0] = game.enemy_x[game.enemy_head], head[1] = game.enemy_y[game.enemy_head];
  });
  EXPECT_EQ(d[0], c.dx);
  EXPECT_EQ(d[1], c.dy);
  EXPECT_EQ(head[0], 200 + 2 * c.dx);
  EXPECT_EQ(head[1], 200 + 2 * c.dy);
  // A spark always ends with the tone off; without one no tone is touched.
  EXPECT_EQ(!r.tones.empty(), c.spark);
}

INSTANTIATE_TEST_SUITE_P(
    Enemy, DirectionDraw,
    testing::Values(DrawCase{"reverse_x", 1, 0, 1, -2, 2, false},
                    DrawCase{"reverse_y", 1, 2, 3, 2, -2, false},
                    DrawCase{"plain", 1, 4, 1198, 2, 2, false},
                    DrawCase{"spark_above_the_threshold", 1, 1199, 1199, 2, 2, true},
                    // The level's bounds are 16-bit numbers: at 32767,
                    // level + 1 and 2 x level + 2 wrap to -32768 and 0,
                    // so no draw reverses the chain.
                    DrawCase{"level_32767_never_reverses", 32767, 0, 1160, 2, 2, false},
                    // At -16386, 2 x level + 2 wraps to 32766: every draw
                    // reverses the vertical axis and none fires a spark.
                    DrawCase{"level_minus_16386_always_reverses_y", -16386, 0, 1199, 2, -2, false}),
    CaseName());

struct TurnCase {
  const char* name;
  int first, second;  // the two draws of two
  int16_t dx, dy;
};

class TurnDraws : public testing::TestWithParam<TurnCase> {};

// The enemy turning at claimed ground draws its horizontal direction first.
TEST_P(TurnDraws, TakeTheHorizontalDirectionFirst) {
  const TurnCase c = GetParam();
  int16_t d[2] = {};
  run_headless("", [&] {
    enter_game();
    set_up_enemy(200, 200, 2, 2);
    paint_cell(COLOR_CLAIMED, 202, 202);
    ASSERT_TRUE(seed_for([&] {
      const int r = scaled_draw(1200);
      return r >= 4 && r <= 1198 && scaled_draw(2) == c.first && scaled_draw(2) == c.second;
    }));
    ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
    d[0] = game.enemy_dx, d[1] = game.enemy_dy;
  });
  EXPECT_EQ(d[0], c.dx);
  EXPECT_EQ(d[1], c.dy);
}

INSTANTIATE_TEST_SUITE_P(Enemy, TurnDraws,
                         testing::Values(TurnCase{"left_and_down", 0, 1, -2, 2},
                                         TurnCase{"right_and_up", 1, 0, 2, -2}),
                         CaseName());

TEST(Enemy, ARandomDirectionIsEitherDiagonalOnEachAxis) {
  std::vector<std::pair<int, int>> seen;
  run_headless("", [&] {
    seed_random(1);
    for (int i = 0; i < 64; ++i) {
      random_enemy_direction();
      seen.emplace_back(game.enemy_dx, game.enemy_dy);
    }
  });
  int counts[2][2] = {};
  for (auto [dx, dy] : seen) {
    ASSERT_TRUE(dx == -2 || dx == 2);
    ASSERT_TRUE(dy == -2 || dy == 2);
    ++counts[dx > 0][dy > 0];
  }
  for (auto& row : counts) {
    for (int n : row) EXPECT_GT(n, 0);
  }
}

}  // namespace
