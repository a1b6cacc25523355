// The invariant checks: a state that no play can reach stops the run with
// status 70 and a message naming the check; the states play does reach pass.
#include "round/checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/game_state.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "round/case_name.h"
#include "round/round.h"
#include "round/round_field.h"
#include "support/game_fixture.h"

namespace {

// What a run leaves behind: its exit status and all it wrote to standard error.
struct Outcome {
  int status;
  std::string message;
};

// Runs `body` on the headless machine with the checks' messages caught. The
// checks start afresh as at a start of the program, also in a build whose
// frame loop does not call them.
Outcome run_checked(const std::string& script, const std::function<void()>& body) {
  // Googletest allows one capture of standard error at a time, so run_checked must not be called
  // from inside a body it runs. GetCapturedStderr below ends the capture.
  testing::internal::CaptureStderr();
  const headless::Result r = run_headless(script, [&] {
    checks_reset();
    body();
  });
  return {r.status, testing::internal::GetCapturedStderr()};
}

struct Corruption {
  const char* name;
  std::function<void()> corrupt;
  // Compared as a prefix, so a row may stop before details it does not pin. An empty string marks
  // the row in which no check may fail.
  const char* message;  // what the message says after "KADRIX check failed: "
};

class CorruptedState : public testing::TestWithParam<Corruption> {};

// A round set up, its first frame played standing still, then the state
// corrupted as no frame of play would leave it.
TEST_P(CorruptedState, StopsTheRunNamingTheCheck) {
  const Corruption c = GetParam();
  const Outcome out = run_checked("", [&] {
    enter_game();
    setup_round();
    // true marks the start of a round: its score, lives, level and chain length become the values
    // later frames are held to. The call after the corruption passes false, so a changed score is
    // not taken for a new round's.
    check_frame(true);
    ASSERT_EQ(play_frame(), -1);
    c.corrupt();
    check_frame(false);
  });
  // The row without a message is the control: it shows that the set-up and one frame pass, so the
  // other rows fail through their corruption alone.
  if (c.message[0] == '\0') {
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.message, "");
  } else {
    EXPECT_EQ(out.status, CHECK_FAILED_STATUS);
    // rfind from position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(out.message.rfind(std::string("KADRIX check failed: ") + c.message, 0), 0u)
        << out.message;
  }
}

// Both corners are the same point, so a single wrong pixel has to be enough to trip the frame
// strip and margin checks.
void paint_pixel(int colour, int x, int y) { paint(colour, x, y, x, y); }

INSTANTIATE_TEST_SUITE_P(
    Checks, CorruptedState,
    testing::Values(
        Corruption{"nothing", [] {}, ""},
        Corruption{"head_past_the_chain", [] { game.enemy_head = game.enemy_len; },
                   "enemy ring: enemy_head 8 outside the slots 0 to 7"},
        Corruption{"chain_longer_than_the_ring", [] { game.enemy_len = 36; },
                   "enemy ring: enemy_len 36 in a round that began with 8"},
        Corruption{"chain_standing_still", [] { game.enemy_dx = 0; },
                   "enemy ring: enemy_dx 0, enemy_dy 2"},
        Corruption{"segment_off_its_lattice", [] { game.enemy_x[3] += 2; },
                   "enemy cells: slot 3 at"},
        Corruption{"segment_in_the_margin", [] { game.enemy_y[0] = 392; },
                   "enemy cells: slot 0 at"},
        Corruption{"player_mid_step", [] { game.player_x += 2; },
                   "player lattice: (324, 210) is not a resting position"},
        Corruption{"player_on_the_frame", [] { game.player_y = 58; },
                   "player position: (322, 58) is off the field"},
        Corruption{"cutting_with_the_claimed_trail", [] { game.cutting = 1; },
                   "player trail: cutting 1 with the trail colour COLOR_CLAIMED"},
        Corruption{"player_cell_erased",
                   [] { paint_cell(COLOR_EMPTY, game.player_x, game.player_y); },
                   "player cell: the cell at (322, 210)"},
        Corruption{"claimed_pixel_in_the_frame", [] { paint_pixel(COLOR_CLAIMED, 10, 200); },
                   "frame strip: (10, 200) is COLOR_CLAIMED, not COLOR_EDGE"},
        Corruption{"inner_frame_line_cut", [] { paint_pixel(COLOR_CUT, 400, 390); },
                   "frame strip: (400, 390) is COLOR_CUT, not COLOR_EDGE"},
        Corruption{"spark_cell_in_the_margin", [] { paint_pixel(COLOR_EDGE, 636, 100); },
                   "margin: (636, 100) is COLOR_EDGE, not COLOR_MARGIN"},
        Corruption{"row_mark_missing", [] { paint_pixel(COLOR_MARGIN, 2, 210); },
                   "margin: (2, 210) is COLOR_MARGIN, not COLOR_PLAYER"},
        // What a fill that leaked out of the field leaves until the next set-up.
        Corruption{"claimed_ground_in_the_margin", [] { paint(COLOR_CLAIMED, 2, 100, 7, 140); },
                   ""},
        Corruption{"claimed_outer_rectangle", [] { paint(COLOR_CLAIMED, 0, 50, 639, 50); }, ""},
        Corruption{"claimed_ground_over_a_mark", [] { paint_pixel(COLOR_CLAIMED, 2, 210); }, ""},
        Corruption{"outer_rectangle_broken", [] { paint_pixel(COLOR_EMPTY, 0, 399); },
                   "margin: (0, 399) is COLOR_EMPTY, not COLOR_EDGE"},
        Corruption{"score_in_the_middle_of_a_round", [] { game.score += 5; },
                   "score, lives and level: score 5, lives 2, level 1 in a round that began "
                   "with 0, 2, 1"},
        Corruption{"life_in_the_middle_of_a_round", [] { ++game.lives; },
                   "score, lives and level: score 0, lives 3"}),
    CaseName());

TEST(Checks, TheMessageSaysWhereInTheRunTheCheckFailed) {
  // Set before the run, so it has to outlast the checks_reset in run_checked. It is cleared
  // afterwards to keep this text out of other tests' messages.
  checks_set_context("bot seed 7, game 2");
  const Outcome out = run_checked("", [] {
    enter_game();
    setup_round();
    park_enemy();
    for (bool first = true; game.player_x == 322; first = false) {
      check_frame(first);
      ASSERT_EQ(play_frame(), -1);
      // Moving the player to x 0 also ends the loop, so the check after it is the one that fails.
      // This needs a frame to end at exactly 150 ms; otherwise the standing player would keep the
      // loop going.
      if (headless::now_ms() == 150) game.player_x = 0;
    }
    check_frame(false);
  });
  checks_set_context(nullptr);
  EXPECT_EQ(out.status, CHECK_FAILED_STATUS);
  EXPECT_EQ(out.message,
            "KADRIX check failed: player position: (0, 210) is off the field "
            "(round 1, frame 3, game time 150 ms, bot seed 7, game 2)\n");
}

// A fill that leaks into the margin is one the set-up clears: right after it
// the margin holds no claimed ground.
TEST(Checks, ClaimedGroundInTheMarginStopsTheRunRightAfterTheSetUp) {
  const Outcome out = run_checked("", [] {
    enter_game();
    setup_round();
    paint_pixel(COLOR_CLAIMED, 5, 200);
    check_frame(true);
  });
  EXPECT_EQ(out.status, CHECK_FAILED_STATUS);
  EXPECT_EQ(out.message.rfind("KADRIX check failed: margin: (5, 200) is COLOR_CLAIMED, not "
                              "COLOR_MARGIN", 0),
            0u)
      << out.message;
}

// A new line cut down beside an edge-coloured line that runs to the frame (an
// enemy chain or a spark line lying there): the fill that repaints the line
// claimed leaks through it into the frame, the margin and the outer
// rectangle, as the original's did. Play goes on, checked frame by frame,
// and the next round's set-up clears the screen.
TEST(Checks, AFillLeakedIntoTheMarginPassesUntilTheNextRoundsSetUp) {
  int leaked[3] = {};
  int16_t cutting = -1;
  const Outcome out = run_checked("0 down DOWN", [&] {
    enter_game();
    set_up_clear_field();  // the player stands at (322, 210), its marks drawn
    paint(COLOR_CLAIMED, 222, 210, 423, 211);
    paint(COLOR_CLAIMED, 222, 250, 423, 251);
    paint(COLOR_CLAIMED, 222, 210, 223, 251);
    paint(COLOR_CLAIMED, 422, 210, 423, 251);
    paint(COLOR_EDGE, 324, 230, game.screen_w - 11, 231);
    check_frame(true);
    bool cut = false;
    for (int i = 0; i < 40 && !(cut && game.cutting == 0); ++i) {
      ASSERT_EQ(play_frame(), -1);
      check_frame(false);
      cut |= game.cutting != 0;
    }
    cutting = cut ? game.cutting : -1;
    leaked[0] = gfx_get_pixel(0, 50);
    leaked[1] = gfx_get_pixel(5, 300);
    leaked[2] = gfx_get_pixel(10, 300);
    setup_round();
    check_frame(true);
  });
  EXPECT_EQ(out.status, 0) << out.message;
  EXPECT_EQ(cutting, 0);  // a cut was made and arrived
  EXPECT_EQ(leaked[0], COLOR_CLAIMED) << "the outer rectangle";
  EXPECT_EQ(leaked[1], COLOR_CLAIMED) << "the margin";
  EXPECT_EQ(leaked[2], COLOR_EDGE) << "the frame, redrawn by the capture";
}

// Score, lives and level from one round to the next.
struct Change {
  const char* name;
  int16_t score, lives, level;                 // as one round began
  int16_t next_score, next_lives, next_level;  // as the next one began
  bool passes;
};

class BetweenRounds : public testing::TestWithParam<Change> {};

TEST_P(BetweenRounds, OnlyADeathALevelClearOrANewGameChangeTheNumbers) {
  const Change c = GetParam();
  const Outcome out = run_checked("", [&] {
    enter_game();
    setup_round();
    game.score = c.score, game.lives = c.lives, game.level = c.level;
    check_frame(true);
    game.score = c.next_score, game.lives = c.next_lives, game.level = c.next_level;
    // Two calls with true and no frame between them stand for two round starts. The first has
    // nothing earlier to be compared with after checks_reset, so it accepts even a score of -500.
    check_frame(true);
  });
  if (c.passes) {
    EXPECT_EQ(out.status, 0) << out.message;
  } else {
    EXPECT_EQ(out.status, CHECK_FAILED_STATUS);
    EXPECT_NE(out.message.find("score, lives and level: "), std::string::npos) << out.message;
  }
}

// A death takes one life and keeps the level; a clear adds one level. Either may add up to 100
// points: 120 to 220 passes, 221 does not. A clear gives a life only for the full 100, so 219
// fails, unless the score stopped at 32767, where the true gain is hidden. 32700 + 100 wrapped to
// -32736 counts as a fall. A new game at 0, 2, 1 is accepted only after lives 0.
INSTANTIATE_TEST_SUITE_P(
    Checks, BetweenRounds,
    testing::Values(Change{"death", 120, 2, 3, 150, 1, 3, true},
                    Change{"death_without_points", 120, 2, 3, 120, 1, 3, true},
                    Change{"death_with_a_full_grid", 120, 2, 3, 220, 1, 3, true},
                    Change{"level_clear", 120, 2, 3, 180, 2, 4, true},
                    Change{"level_clear_with_a_full_grid", 120, 2, 3, 220, 3, 4, true},
                    Change{"extra_life_without_a_full_grid", 120, 2, 3, 219, 3, 4, false},
                    Change{"level_clear_on_the_last_life", 300, 0, 4, 350, 0, 5, true},
                    Change{"new_game_after_the_last_life", 300, 0, 4, 0, 2, 1, true},
                    Change{"new_game_with_lives_left", 300, 1, 4, 0, 2, 1, false},
                    Change{"round_after_the_last_life", 300, 0, 4, 320, -1, 4, false},
                    Change{"score_stops_at_32767", 32700, 2, 3, 32767, 1, 3, true},
                    Change{"full_grid_at_32767", 32700, 2, 3, 32767, 3, 4, true},
                    Change{"score_wrapped_round", 32700, 2, 3, -32736, 1, 3, false},
                    Change{"more_than_a_grid", 120, 2, 3, 221, 1, 3, false},
                    Change{"score_fell", 120, 2, 3, 119, 1, 3, false},
                    Change{"level_skipped", 120, 2, 3, 150, 2, 5, false},
                    Change{"round_without_losing_a_life", 120, 2, 3, 150, 2, 3, false},
                    Change{"level_wraps_like_a_16_bit_number", 0, 2, 32767, 0, 2, -32768, true},
                    Change{"resumed_game_below_zero", -500, -3, -10, -450, -4, -10, true}),
    CaseName());

// The frame loop itself calls the checks: a score changed behind the game's
// back between two rounds stops the second round before its first frame.
TEST(Checks, TheFrameLoopChecksBeforeEveryFrame) {
  // Keeps -1 if the run is stopped inside the second play_round, before the assignment.
  int16_t second_round = -1;
  // The script never lets STOP go, so it can end the second round as well as the first.
  const Outcome out = run_checked("0 down STOP", [&] {
    enter_game();
    ASSERT_EQ(play_round(), 1);  // STOP quits after the first frame
    game.score = -100;
    second_round = play_round();
  });
  // Where the frame loop has no checks, the same script must run to its normal end, with the
  // changed score unnoticed.
  if constexpr (CHECKS_BUILT) {
    EXPECT_EQ(out.status, CHECK_FAILED_STATUS);
    EXPECT_EQ(second_round, -1);
    EXPECT_NE(out.message.find("score 0 to -100"), std::string::npos) << out.message;
  } else {
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(second_round, 1);
  }
}

}  // namespace
