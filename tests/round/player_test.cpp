// The player on the claimed network: walking, jumping, blocked beeps, deaths
// at edge colour, cuts and their repaint to claimed ground.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "round/case_name.h"
#include "round/round.h"
#include "round/round_field.h"
#include "support/game_fixture.h"

namespace {

using Tones = std::vector<std::string>;

// A claimed horizontal line of cells at y, from x = left to x = right + 1.
void claim_row(int left, int right, int y) { paint(COLOR_CLAIMED, left, y, right + 1, y + 1); }
void claim_column(int x, int top, int bottom) { paint(COLOR_CLAIMED, x, top, x + 1, bottom + 1); }

TEST(Player, WalksTwoCellsAFrameAlongClaimedGroundAndWaitsTheTrailWait) {
  int16_t x = 0;
  int16_t cutting = -1;
  int64_t ms = 0;
  int start_cell = -1;
  const headless::Result r = run_headless("0 down RIGHT", [&] {
    enter_game();
    set_up_clear_field();
    claim_row(102, 202, 102);
    place_player(102, 102);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(play_frame(), -1);
    x = game.player_x;
    cutting = game.cutting;
    ms = headless::now_ms();
    start_cell = cell_colour(102, 102);
  });
  EXPECT_EQ(x, 122);
  EXPECT_EQ(cutting, 0);
  EXPECT_EQ(ms, 5 * (50 + 10));  // frame_wait and trail_wait every frame
  EXPECT_EQ(start_cell, COLOR_CLAIMED);
  EXPECT_TRUE(r.tones.empty());
}

TEST(Player, JumpsOneEmptyCellBetweenTwoClaimedCellsWithoutCutting) {
  int16_t x = 0;
  int16_t cutting = -1;
  int64_t ms = 0;
  int passed_over = -1;
  int landed_on = -1;
  run_headless("0 down RIGHT", [&] {
    enter_game();
    set_up_clear_field();
    paint_cell(COLOR_CLAIMED, 102, 102);
    paint_cell(COLOR_CLAIMED, 106, 102);
    place_player(102, 102);
    ASSERT_EQ(play_frame(), -1);
    x = game.player_x;
    cutting = game.cutting;
    ms = headless::now_ms();
    passed_over = cell_colour(104, 102);
    landed_on = cell_colour(106, 102);
  });
  EXPECT_EQ(x, 106);
  EXPECT_EQ(cutting, 0);
  EXPECT_EQ(ms, 50);  // no trail wait for a jump
  EXPECT_EQ(passed_over, COLOR_EMPTY);
  EXPECT_EQ(landed_on, COLOR_CLAIMED);
}

struct BlockedCase {
  const char* name;
  int near_colour;  // the cell one ahead
  int far_colour;   // the cell two ahead
  int16_t sound_on;
};

class BlockedStep : public testing::TestWithParam<BlockedCase> {};

TEST_P(BlockedStep, BeepsEveryFrameAndTheStepIsNotTaken) {
  const BlockedCase c = GetParam();
  int16_t x = 0;
  int64_t ms = 0;
  const headless::Result r = run_headless("0 down RIGHT", [&] {
    enter_game();
    game.sound_on = c.sound_on;
    set_up_clear_field();
    paint_cell(COLOR_CLAIMED, 102, 102);
    paint_cell(c.near_colour, 104, 102);
    paint_cell(c.far_colour, 106, 102);
    place_player(102, 102);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(play_frame(), -1);
    x = game.player_x;
    ms = headless::now_ms();
  });
  EXPECT_EQ(x, 102);
  EXPECT_EQ(ms, 3 * (50 + 50));  // the beep's 50 ms are spent also in silence
  const Tones beeps = c.sound_on != 0 ? Tones{"50 on 880", "100 off",    "150 on 880",
                                              "200 off",   "250 on 880", "300 off"}
                                      : Tones{"100 off", "200 off", "300 off"};
  EXPECT_EQ(r.tones, beeps);
}

INSTANTIATE_TEST_SUITE_P(
    Player, BlockedStep,
    testing::Values(
        BlockedCase{"captured_ground_two_cells_ahead", COLOR_CLAIMED, COLOR_CUT, 1},
        BlockedCase{"captured_ground_two_cells_ahead_silent", COLOR_CLAIMED, COLOR_CUT, 0},
        BlockedCase{"cut_colour_in_the_cell_passed_over", COLOR_CUT, COLOR_CLAIMED, 1},
        BlockedCase{"cut_colour_in_the_cell_passed_over_silent", COLOR_CUT, COLOR_CLAIMED, 0}),
    CaseName());

TEST(Player, ReversingDuringACutIsBlockedByTheLineBehind) {
  int16_t x = 0;
  int16_t cutting = 0;
  const headless::Result r = run_headless("0 down RIGHT\n50 up RIGHT\n50 down LEFT", [&] {
    enter_game();
    set_up_clear_field();
    paint_cell(COLOR_CLAIMED, 102, 102);
    place_player(102, 102);
    ASSERT_EQ(play_frame(), -1);  // leaves the claimed cell: the cut starts
    ASSERT_EQ(play_frame(), -1);  // back towards it
    ASSERT_EQ(play_frame(), -1);  // and again, now over two cut cells
    x = game.player_x;
    cutting = game.cutting;
  });
  EXPECT_EQ(x, 106);
  EXPECT_EQ(cutting, 1);
  EXPECT_EQ(r.tones, (Tones{"100 on 880", "150 off", "200 on 880", "250 off"}));
}

struct DeathCase {
  const char* name;
  int edge_x;   // where the edge cell lies on the player's row
  int death_x;  // where the player dies
};

class DeathAhead : public testing::TestWithParam<DeathCase> {};

TEST_P(DeathAhead, EdgeColourAheadKillsTheWalkingPlayerThere) {
  const DeathCase c = GetParam();
  int16_t result = -1;
  bool circle = false;
  int death_cell = -1;
  run_headless("0 down RIGHT", [&] {
    enter_game();
    set_up_clear_field();
    claim_row(102, 110, 102);
    paint_cell(COLOR_EDGE, c.edge_x, 102);
    place_player(102, 102);
    result = play_frame();
    circle = death_circle_round(c.death_x, 102);
    death_cell = cell_colour(c.death_x, 102);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(circle);
  EXPECT_EQ(death_cell, COLOR_CUT);
}

INSTANTIATE_TEST_SUITE_P(Player, DeathAhead,
                         testing::Values(DeathCase{"one_cell_ahead", 104, 104},
                                         DeathCase{"two_cells_ahead", 106, 106}),
                         CaseName());

TEST(Player, ACutRunningUpIntoTheFrameFromY62DiesOnTheFrameLine) {
  std::vector<int16_t> results;
  bool circle = false;
  int on_frame = -1;
  int above_field = -1;
  run_headless("0 down UP", [&] {
    enter_game();
    set_up_clear_field();
    paint_cell(COLOR_CLAIMED, 102, 70);
    place_player(102, 70);
    results.push_back(play_frame());  // the cut starts: 66
    results.push_back(play_frame());  // 62
    results.push_back(play_frame());  // 58 is the frame line
    circle = death_circle_round(102, 58);
    on_frame = cell_colour(102, 58);
    above_field = cell_colour(102, 60);
  });
  EXPECT_EQ(results, (std::vector<int16_t>{-1, -1, 0}));
  EXPECT_TRUE(circle);
  EXPECT_EQ(on_frame, COLOR_CUT);
  EXPECT_EQ(above_field, COLOR_CUT);
}

// A closed claimed box (102, 102)-(303, 143), 2-pixel lines, the enemy
// parked outside it.
void draw_box() {
  claim_row(102, 302, 102);
  claim_row(102, 302, 142);
  claim_column(102, 102, 142);
  claim_column(302, 102, 142);
}

TEST(Player, AStraightCutIsDrawnInCutColourAndRepaintedClaimedWhenItArrives) {
  struct Frame {
    int16_t result, cutting, trail;
    int start_cell, line_cell;
  };
  std::vector<Frame> frames;
  int16_t start[4] = {}, end[4] = {}, at[2] = {}, trail = 0;
  bool line_claimed = true;
  int frame_lines[3] = {};
  Tones tones_before;
  const headless::Result r = run_headless("0 down DOWN", [&] {
    enter_game();
    set_up_clear_field();
    draw_box();
    place_player(202, 102);
    for (int i = 0; i < 10; ++i) {
      const int16_t result = play_frame();
      frames.push_back(
          {result, game.cutting, game.trail_colour, cell_colour(202, 102), cell_colour(202, 104)});
    }
    for (int y = 102; y <= 143; ++y) {
      for (int x = 202; x <= 203; ++x) line_claimed &= gfx_get_pixel(x, y) == COLOR_CLAIMED;
    }
    start[0] = game.cut_start_x, start[1] = game.cut_start_y;
    start[2] = game.cut_start_dx, start[3] = game.cut_start_dy;
    end[0] = game.cut_end_x, end[1] = game.cut_end_y;
    end[2] = game.cut_exit_dx, end[3] = game.cut_exit_dy;
    at[0] = game.player_x, at[1] = game.player_y;
    trail = game.trail_colour;
    frame_lines[0] = gfx_get_pixel(10, 58);
    frame_lines[1] = gfx_get_pixel(11, 59);
    frame_lines[2] = gfx_get_pixel(631, 391);
  });
  ASSERT_EQ(frames.size(), 10u);
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].result, -1);
    EXPECT_EQ(frames[i].cutting, 1);
    EXPECT_EQ(frames[i].trail, COLOR_CUT);
    EXPECT_EQ(frames[i].start_cell, COLOR_CLAIMED);  // left while still walking
    EXPECT_EQ(frames[i].line_cell, COLOR_CUT);
  }
  EXPECT_EQ(frames[9].result, -1);
  EXPECT_EQ(frames[9].cutting, 0);
  EXPECT_TRUE(line_claimed);
  EXPECT_EQ(std::vector<int16_t>(start, start + 4), (std::vector<int16_t>{202, 102, 0, 2}));
  EXPECT_EQ(std::vector<int16_t>(end, end + 4), (std::vector<int16_t>{202, 142, 0, 2}));
  EXPECT_EQ(at[0], 202);
  EXPECT_EQ(at[1], 142);
  EXPECT_EQ(trail, COLOR_CLAIMED);
  EXPECT_EQ(frame_lines[0], COLOR_EDGE);  // the capture's claimed frame is put back
  EXPECT_EQ(frame_lines[1], COLOR_EDGE);
  EXPECT_EQ(frame_lines[2], COLOR_EDGE);
  EXPECT_FALSE(r.tones.empty());  // the capture figure
}

TEST(Player, ACutFinishedBesideACapturedRegionLeavesTheRegionCaptured) {
  // The new line's repaint starts from its first cell once both end cells are
  // empty; started anywhere else, or with an end still joined to the network,
  // it would spread through the network into the captured left half.
  std::vector<int16_t> results;
  bool line_claimed = true;
  bool region_captured = true;
  run_headless("0 down DOWN", [&] {
    enter_game();
    set_up_clear_field();
    draw_box();
    paint(COLOR_CUT, 104, 104, 201, 141);
    place_player(252, 102);
    for (int i = 0; i < 10; ++i) results.push_back(play_frame());
    for (int y = 102; y <= 143; ++y) {
      for (int x = 252; x <= 253; ++x) line_claimed &= gfx_get_pixel(x, y) == COLOR_CLAIMED;
    }
    for (int y = 104; y <= 141; y += 3) {
      for (int x = 104; x <= 201; x += 3) region_captured &= gfx_get_pixel(x, y) == COLOR_CUT;
    }
  });
  EXPECT_EQ(results, std::vector<int16_t>(10, -1));
  EXPECT_TRUE(line_claimed);
  EXPECT_TRUE(region_captured);
}

TEST(Player, AStepOffTheNetworkIntoCutColourStartsTheCutButIsBlocked) {
  // Cut colour in the cell passed over and open field beyond: the cut is
  // begun from where the player stands, then the step beeps and is not taken.
  int16_t at[2] = {};
  int16_t cut[5] = {};
  const headless::Result r = run_headless("0 down RIGHT", [&] {
    enter_game();
    set_up_clear_field();
    paint_cell(COLOR_CLAIMED, 102, 102);
    paint_cell(COLOR_CUT, 104, 102);
    place_player(102, 102);
    ASSERT_EQ(play_frame(), -1);
    at[0] = game.player_x, at[1] = game.player_y;
    cut[0] = game.cutting, cut[1] = game.trail_colour;
    cut[2] = game.cut_start_x, cut[3] = game.cut_start_y, cut[4] = game.cut_start_dx;
  });
  EXPECT_EQ(at[0], 102);
  EXPECT_EQ(at[1], 102);
  EXPECT_EQ(std::vector<int16_t>(cut, cut + 5), (std::vector<int16_t>{1, COLOR_CUT, 102, 102, 2}));
  EXPECT_EQ(r.tones, (Tones{"50 on 880", "100 off"}));
}

TEST(Player, ACutThatShutsTheEnemyInClearsTheLevelAndLeavesTheFrameClaimed) {
  int16_t result = ROUND_GOES_ON;
  int steps = 0;
  int16_t level = 0;
  int frame_line = -1;
  run_headless("", [&] {
    enter_game();
    set_up_clear_field();
    // A U open at the top with the enemy inside; the cut closes it along y 102.
    claim_column(102, 102, 142);
    claim_column(202, 102, 142);
    claim_row(102, 202, 142);
    place_enemy(152, 120);
    place_player(102, 102);
    while (result == ROUND_GOES_ON && steps < 40) {
      game.input_dx = 1;
      game.input_dy = 0;
      result = move_player();
      ++steps;
    }
    level = game.level;
    frame_line = gfx_get_pixel(10, 58);
  });
  EXPECT_EQ(result, ROUND_ENDED);
  EXPECT_EQ(steps, 25);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(frame_line, COLOR_CLAIMED);
}

TEST(Player, ACutThatEndsOnItsOwnStartCellCompletesAndIsClaimedAllRound) {
  int16_t result = ROUND_ENDED;
  int16_t at[3] = {};
  bool loop_claimed = true;
  run_headless("", [&] {
    enter_game();
    set_up_clear_field();
    place_enemy(400, 300);
    // A lone claimed cell; the cut leaves it to the right and comes back to
    // it from below round a square.
    paint_cell(COLOR_CLAIMED, 102, 102);
    place_player(102, 102);
    const int16_t steps[8][2] = {{1, 0},  {1, 0},  {0, 1},  {0, 1},
                                 {-1, 0}, {-1, 0}, {0, -1}, {0, -1}};
    for (const auto& step : steps) {
      game.input_dx = step[0];
      game.input_dy = step[1];
      result = move_player();
      if (result != ROUND_GOES_ON) break;
    }
    at[0] = game.player_x, at[1] = game.player_y, at[2] = game.cutting;
    for (int i = 102; i <= 111; ++i) {
      for (int j : {102, 103, 110, 111}) {
        loop_claimed &= gfx_get_pixel(i, j) == COLOR_CLAIMED;
        loop_claimed &= gfx_get_pixel(j, i) == COLOR_CLAIMED;
      }
    }
  });
  EXPECT_EQ(result, ROUND_GOES_ON);
  EXPECT_EQ(std::vector<int16_t>(at, at + 3), (std::vector<int16_t>{102, 102, 0}));
  EXPECT_TRUE(loop_claimed);
}

}  // namespace
