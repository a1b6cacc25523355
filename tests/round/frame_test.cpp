// The frame loop: the keys it senses, its pacing, and the position marks.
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

struct KeyCase {
  const char* keys;
  int16_t dx, dy;  // input_dx and input_dy after the frame (doubled by a step)
  int16_t x, y;    // the player afterwards, from (322, 210)
};

class MovementKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(MovementKeys, SetTheStepOfTheFrame) {
  const KeyCase c = GetParam();
  int16_t got[4] = {};
  run_headless(hold(c.keys), [&] {
    enter_game();
    setup_round();
    park_enemy();
    ASSERT_EQ(play_frame(), -1);
    got[0] = game.input_dx, got[1] = game.input_dy;
    got[2] = game.player_x, got[3] = game.player_y;
  });
  EXPECT_EQ(std::vector<int16_t>(got, got + 4), (std::vector<int16_t>{c.dx, c.dy, c.x, c.y}));
}

INSTANTIATE_TEST_SUITE_P(
    Frame, MovementKeys,
    testing::Values(KeyCase{"RIGHT", 2, 0, 326, 210}, KeyCase{"KP6", 2, 0, 326, 210},
                    KeyCase{"LEFT", -2, 0, 318, 210}, KeyCase{"KP4", -2, 0, 318, 210},
                    KeyCase{"DOWN", 0, 2, 322, 214}, KeyCase{"KP2", 0, 2, 322, 214},
                    KeyCase{"UP", 0, -2, 322, 206}, KeyCase{"KP8", 0, -2, 322, 206},
                    KeyCase{"LEFT RIGHT", 0, 0, 322, 210}, KeyCase{"KP4 RIGHT", 0, 0, 322, 210},
                    KeyCase{"UP KP2", 0, 0, 322, 210}, KeyCase{"RIGHT DOWN", 1, 1, 322, 210}));

struct PaceCase {
  const char* name;
  int16_t frame_wait;
  const char* keys;
  int64_t ms_per_frame;
};

class Pacing : public testing::TestWithParam<PaceCase> {};

TEST_P(Pacing, EachFrameWaitsItsTime) {
  const PaceCase c = GetParam();
  int64_t ms = 0;
  run_headless(hold(c.keys), [&] {
    game.frame_wait = c.frame_wait;
    enter_game();  // trail_wait is frame_wait / 5
    setup_round();
    park_enemy();
    for (int i = 0; i < 3; ++i) ASSERT_EQ(play_frame(), -1);
    ms = headless::now_ms();
  });
  EXPECT_EQ(ms, 3 * c.ms_per_frame);
}

INSTANTIATE_TEST_SUITE_P(Frame, Pacing,
                         testing::Values(PaceCase{"standing", 50, "", 50},
                                         PaceCase{"standing_with_shift", 50, "SHIFT", 10},
                                         PaceCase{"shift_below_ten", 5, "SHIFT", 10},
                                         PaceCase{"short_frame_wait", 5, "", 5},
                                         PaceCase{"walking_adds_the_trail_wait", 50, "RIGHT", 60},
                                         PaceCase{"walking_with_shift", 50, "RIGHT SHIFT", 20},
                                         PaceCase{"cutting_has_no_trail_wait", 50, "UP", 50}),
                         CaseName());

TEST(Frame, StopQuitsTheRoundAtOnce) {
  int16_t result = -1, quit = 0, lives = 0;
  const headless::Result r = run_headless("0 down STOP", [&] {
    enter_game();
    result = play_round();
    quit = game.quit_requested;
    lives = game.lives;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(quit, 1);
  EXPECT_EQ(lives, 2);  // the round's life was taken at its start
  EXPECT_EQ(r.end_ms, 0);
}

TEST(Frame, StopAfterEscQuitsWhateverTheDialogSays) {
  int16_t result = -1, quit = 0;
  run_headless("0 down ESC STOP", [&] {
    enter_game();
    setup_round();
    result = play_frame();
    quit = game.quit_requested;
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(quit, 1);
}

// ESC and SPACE open the dialog and the panic screen; answered with another
// key, the same frame goes on with the keys it read.
class Interruption : public testing::TestWithParam<const char*> {};

TEST_P(Interruption, AnsweredWithAnotherKeyTheFrameGoesOnWithItsMove) {
  const std::string key = GetParam();
  int16_t result = 0, x = 0, quit = 1;
  run_headless("0 down RIGHT " + key + "\n5 up " + key + "\n5 type x", [&] {
    enter_game();
    setup_round();
    park_enemy();
    result = play_frame();
    x = game.player_x;
    quit = game.quit_requested;
  });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(x, 326);
  EXPECT_EQ(quit, 0);
}

INSTANTIATE_TEST_SUITE_P(Frame, Interruption, testing::Values("ESC", "SPACE"));

TEST(Frame, PlayRoundEndsWithZeroWhenThePlayerDies) {
  int16_t result = -1;
  run_headless("0 down UP", [&] {
    enter_game();
    game.score = 1000;  // the small block: the player walks off it at once
    result = play_round();
  });
  // The cut runs straight up into the frame.
  EXPECT_EQ(result, 0);
}

// The marks in the margins: column marks at player_x above and below the
// field, row marks at player_y left and right of it.
bool row_marks(int y) {
  return gfx_get_pixel(2, y) == COLOR_PLAYER && gfx_get_pixel(7, y) == COLOR_PLAYER &&
         gfx_get_pixel(633, y) == COLOR_PLAYER && gfx_get_pixel(638, y) == COLOR_PLAYER;
}

bool column_marks_drawn(int x) {
  return gfx_get_pixel(x, 52) == COLOR_PLAYER && gfx_get_pixel(x, 57) == COLOR_PLAYER &&
         gfx_get_pixel(x, 393) == COLOR_PLAYER && gfx_get_pixel(x, 398) == COLOR_PLAYER;
}

bool column_marks_erased(int x) {
  for (int y : {52, 55, 57, 393, 396, 398}) {
    if (gfx_get_pixel(x, y) != COLOR_MARGIN) return false;
  }
  return true;
}

bool row_marks_erased(int y) {
  for (int x : {2, 5, 7, 633, 636, 638}) {
    if (gfx_get_pixel(x, y) != COLOR_MARGIN) return false;
  }
  return true;
}

TEST(Frame, MarksOfTheMovingAxisVanishAndComeBackWhereThePlayerStops) {
  std::vector<bool> checks;
  run_headless("0 down RIGHT\n50 up RIGHT\n110 down DOWN\n160 up DOWN", [&] {
    enter_game();
    setup_round();
    park_enemy();
    // After the set-up both marks stand at the start, and only there.
    checks.push_back(column_marks_drawn(322) && row_marks(210));
    checks.push_back(gfx_get_pixel(322, 51) == COLOR_MARGIN &&
                     gfx_get_pixel(1, 210) == COLOR_MARGIN &&
                     gfx_get_pixel(8, 210) == COLOR_MARGIN);
    ASSERT_EQ(play_frame(), -1);  // right: the column marks go
    checks.push_back(column_marks_erased(322) && !column_marks_drawn(326) && row_marks(210));
    ASSERT_EQ(play_frame(), -1);  // standing: they come back at 326
    checks.push_back(column_marks_drawn(326) && column_marks_erased(322));
    ASSERT_EQ(play_frame(), -1);  // down: the row marks go, the column marks stay
    checks.push_back(row_marks_erased(210) && !row_marks(214) && column_marks_drawn(326));
    ASSERT_EQ(play_frame(), -1);
    checks.push_back(row_marks(214) && row_marks_erased(210));
  });
  EXPECT_EQ(checks, std::vector<bool>(6, true));
}

struct MeetingCase {
  const char* name;
  const char* keys;
  int16_t head_x, head_y, dx, dy;  // the enemy's test point is the player's cell
  int16_t result;
};

class EnemyMeetsPlayer : public testing::TestWithParam<MeetingCase> {};

// During the enemy's step a standing player's cell is player colour; a
// stepping player has left claimed or cut colour behind, and only the cut kills.
TEST_P(EnemyMeetsPlayer, KillsTheStandingPlayerAndTheCutButNotTheWalker) {
  const MeetingCase c = GetParam();
  int16_t result = 0;
  run_headless(hold(c.keys), [&] {
    enter_game();
    setup_round();  // the player at (322, 210) on the large block
    place_enemy(c.head_x, c.head_y, c.dx, c.dy);
    game.spark_threshold = 1199;
    ASSERT_TRUE(seed_for([] {
      const int r = scaled_draw(1200);
      return r >= 4;
    }));
    result = play_frame();
  });
  EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(Frame, EnemyMeetsPlayer,
                         testing::Values(MeetingCase{"standing", "", 320, 208, 2, 2, 0},
                                         MeetingCase{"walking", "RIGHT", 320, 208, 2, 2, -1},
                                         MeetingCase{"cutting", "UP", 324, 204, -2, 2, 0}),
                         CaseName());

}  // namespace
