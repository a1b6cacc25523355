// The bot's eyes and judgement on the game's own screens: the enemy's head
// followed through real frames, the enemy's reach and the risk of a line,
// the deaths told apart, the cuts it plans, the ranking it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "base/helpers.h"
#include "bot/deaths.h"
#include "bot/enemy_tracker.h"
#include "bot/planner.h"
#include "bot/reach.h"
#include "bot/risk.h"
#include "bot/screens.h"
#include "files/files.h"
#include "support/scratch_dir.h"
#include "platform/gfx.h"
#include "platform/machine.h"
#include "round/round.h"
#include "round/round_field.h"
#include "support/game_fixture.h"

namespace {

using bot::Node;

// Paints node (i, j), the arm from it along `dir`, or face (a, b).
void paint_node(int colour, int i, int j) { paint_cell(colour, bot::node_px(i), bot::node_py(j)); }
void paint_arm(int colour, int i, int j, int dir) {
  paint_cell(colour, bot::node_px(i) + 2 * bot::STEP_X[dir],
             bot::node_py(j) + 2 * bot::STEP_Y[dir]);
}
void paint_face(int colour, int a, int b) { paint_cell(colour, bot::face_px(a), bot::face_py(b)); }

// A claimed line from node a to node b, in a row or a column.
void claim_line(Node a, Node b) {
  paint(COLOR_CLAIMED, bot::node_px(std::min(a.i, b.i)), bot::node_py(std::min(a.j, b.j)),
        bot::node_px(std::max(a.i, b.i)) + 1, bot::node_py(std::max(a.j, b.j)) + 1);
}

// A head on face (a, b) that has just come along `diag`: its cell and the
// link behind it, as the enemy draws them.
void paint_head(int a, int b, int diag) {
  paint_face(COLOR_EDGE, a, b);
  paint_node(COLOR_EDGE, bot::DIAG_X[diag] > 0 ? a - 1 : a, bot::DIAG_Y[diag] > 0 ? b - 1 : b);
}

// An empty field with the frame round it, no start block and no enemy.
void set_up_empty_field() {
  enter_game();
  setup_round();
  clear_field();
}

// The enemy's head as the game holds it, in faces.
Node true_head() {
  return {(game.enemy_x[game.enemy_head] - 12) / 4, (game.enemy_y[game.enemy_head] - 60) / 4};
}

TEST(Tracker, FollowsTheEnemysHeadThroughEveryFrameOfARound) {
  for (const uint16_t seed : {1, 2, 3, 4, 5}) {
    int frames = 0;
    int followed = 0;
    int most_heads = 0;
    run_headless("", [&] {
      enter_game();
      seed_random(seed);
      setup_round();
      // Walls for it to turn at, besides the frame and the start block.
      claim_line({30, 10}, {30, 60});
      claim_line({90, 50}, {140, 50});
      game.spark_threshold = 1199;
      bot::EnemyTracker tracker;
      tracker.reset();
      for (int k = 0; k < 800; ++k) {
        ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
        tracker.update();
        const Node head = true_head();
        ++frames;
        for (const bot::Head& h : tracker) {
          if (h.a == head.i && h.b == head.j) {
            ++followed;
            break;
          }
        }
        most_heads = std::max(most_heads, tracker.count());
      }
    });
    EXPECT_EQ(followed, frames) << "seed " << seed;
    EXPECT_LE(most_heads, 12) << "seed " << seed;
  }
}

TEST(Reach, AHeadGoingStraightLooksAtTheNodesAheadOneAStepAndTurnsOnlyAtAWall) {
  int ahead[8] = {};
  int behind_known = 0;
  int behind_unknown = 0;
  run_headless("", [&] {
    set_up_empty_field();
    bot::EnemyTracker tracker;
    bot::Reach reach;
    paint_head(40, 20, 0);  // down and right
    tracker.reset();
    tracker.update();
    reach.read_screen();
    reach.compute(tracker, 400);
    for (int k = 1; k <= 8; ++k) ahead[k - 1] = reach.node_time(40 + k - 1, 20 + k - 1);
    behind_known = reach.node_time(37, 17);

    clear_field();
    paint_face(COLOR_EDGE, 40, 20);  // no link: the diagonal is not known
    tracker.reset();
    tracker.update();
    reach.compute(tracker, 400);
    behind_unknown = reach.node_time(37, 17);
  });
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(ahead[k - 1], k);
  // It runs to the bottom of the field, 62 steps, before it can turn back.
  EXPECT_GT(behind_known, 100);
  EXPECT_LE(behind_unknown, 4);
}

TEST(Risk, ALineAcrossTheHeadsWayDiesAndOneBehindItDoesNot) {
  double across = 0;
  double behind = 1;
  run_headless("", [&] {
    set_up_empty_field();
    paint_head(40, 20, 0);
    bot::EnemyTracker tracker;
    tracker.reset();
    tracker.update();
    bot::Risk risk;
    bot::Random rng(3);
    risk.begin();
    for (int i = 42; i <= 48; ++i) risk.add({i, 25}, 0);  // it looks at (45, 25) at step 6
    across = risk.death_chance(tracker, 20, 1, rng, 200);
    risk.begin();
    for (int j = 15; j <= 30; ++j) risk.add({10, j}, j - 14);
    behind = risk.death_chance(tracker, 20, 1, rng, 200);
  });
  EXPECT_GE(across, 0.9);
  EXPECT_EQ(behind, 0.0);
}

struct StepDeathCase {
  const char* name;
  Node from;
  int dir;
  void (*draw)();
  bot::Death want;
};

TEST(Deaths, AStepIntoTheFramesColourIsTheFrameALineOrTheEnemy) {
  const StepDeathCase cases[] = {
      {"a spark's line across the next node",
       {20, 20},
       bot::DIR_RIGHT,
       [] {
         for (int y = bot::node_py(15); y <= bot::node_py(25); y += 2) {
           paint_cell(COLOR_EDGE, bot::node_px(21), y);
         }
       },
       bot::Death::Line},
      {"a spark's line ending on the arm",
       {20, 20},
       bot::DIR_RIGHT,
       [] { paint_arm(COLOR_EDGE, 20, 20, bot::DIR_RIGHT); },
       bot::Death::Line},
      {"the enemy's link on the next node",
       {20, 20},
       bot::DIR_RIGHT,
       [] {
         paint_node(COLOR_EDGE, 21, 20);
         paint_face(COLOR_EDGE, 21, 20);
         paint_face(COLOR_EDGE, 22, 21);
       },
       bot::Death::Enemy},
      {"the frame on the left", {0, 30}, bot::DIR_LEFT, [] {}, bot::Death::Frame},
      {"the frame below", {50, bot::NODES_Y - 1}, bot::DIR_DOWN, [] {}, bot::Death::Frame},
  };
  for (const StepDeathCase& c : cases) {
    bot::Death got = bot::Death::Spark;
    run_headless("", [&] {
      set_up_empty_field();
      c.draw();
      got = bot::step_death(c.from, c.dir);
    });
    EXPECT_EQ(got, c.want) << c.name;
  }
}

struct CircleCase {
  const char* name;
  int x, y;           // the point of death
  bool head_beside;   // a head on the face down and right of (x, y)
  bool spark_beside;  // the spark's last cell left of (x, y)
  bot::Death want;
};

TEST(Deaths, TheCircleShowsWhereTheEnemyOrASparkMetThePlayerOrTheLine) {
  const Node player{20, 20};
  const int px = bot::node_px(player.i);
  const int py = bot::node_py(player.j);
  const CircleCase cases[] = {
      {"the enemy at the player", px, py, true, false, bot::Death::Enemy},
      {"the enemy on the line", px + 20, py, true, false, bot::Death::Cut},
      {"a spark at the player", px, py, false, true, bot::Death::Spark},
      {"a spark on an arm of the line", px + 22, py, false, true, bot::Death::Spark},
      {"a spark on the line", px + 20, py, false, true, bot::Death::Spark},
  };
  for (const CircleCase& c : cases) {
    bot::Death got = bot::Death::Frame;
    run_headless("", [&] {
      set_up_empty_field();
      if (c.head_beside) paint_head((c.x - 12) / 4 + 1, (c.y - 60) / 4 + 1, 0);
      if (c.spark_beside) paint_cell(COLOR_EDGE, c.x - 2, c.y);
      bot::EnemyTracker tracker;
      tracker.reset();
      tracker.update();
      gfx_set_colour(COLOR_TALLY);
      gfx_circle(c.x, c.y, 12);
      got = bot::circle_death(tracker, player);
    });
    EXPECT_EQ(got, c.want) << c.name;
  }
}

// Walks the plan over the screen: every walking step on claimed ground,
// every node of the cut open field, the last step on the network, and no
// node of the cut within the enemy's reach before it is done.
void expect_sound_plan(const bot::Plan& plan, const bot::Reach& reach, Node from) {
  Node n = from;
  for (int k = 0; k < plan.walk.count; ++k) {
    n = {n.i + bot::STEP_X[plan.walk.dir[k]], n.j + bot::STEP_Y[plan.walk.dir[k]]};
    ASSERT_TRUE(bot::node_inside(n.i, n.j));
    EXPECT_EQ(bot::node_colour(n.i, n.j), COLOR_CLAIMED);
  }
  EXPECT_EQ(n, plan.start);
  ASSERT_GE(plan.cut.count, 2);
  const int done = bot::trusted_walk(plan.walk.count) + plan.cut.count;
  for (int k = 0; k < plan.cut.count; ++k) {
    n = {n.i + bot::STEP_X[plan.cut.dir[k]], n.j + bot::STEP_Y[plan.cut.dir[k]]};
    ASSERT_TRUE(bot::node_inside(n.i, n.j));
    if (k + 1 < plan.cut.count) {
      EXPECT_EQ(bot::node_colour(n.i, n.j), COLOR_EMPTY) << "step " << k;
      EXPECT_GT(reach.node_time(n.i, n.j), done) << "step " << k;
    } else {
      EXPECT_EQ(bot::node_colour(n.i, n.j), COLOR_CLAIMED);
    }
  }
}

TEST(Planner, ACaptureLeavesTheNetworkAndComesBackOutOfTheEnemysReach) {
  for (const uint16_t seed : {1, 2, 3, 4}) {
    run_headless("", [&] {
      enter_game();
      seed_random(seed);
      setup_round();
      game.spark_threshold = 1199;
      bot::EnemyTracker tracker;
      tracker.reset();
      for (int k = 0; k < 20; ++k) {
        ASSERT_EQ(move_enemy(), ROUND_GOES_ON);
        tracker.update();
      }
      const Node player{(game.player_x - bot::NODE_X0) / 4, (game.player_y - bot::NODE_Y0) / 4};
      bot::Reach reach;
      reach.read_screen();
      reach.compute(tracker, 400);
      bot::Planner planner;
      planner.read_screen(player, COLOR_CLAIMED, nullptr, 0);
      planner.set_enemy(reach, tracker);
      bot::Random rng(seed);
      bot::Plan plan;
      ASSERT_TRUE(planner.plan_capture(player, rng, plan)) << "seed " << seed;
      EXPECT_GT(plan.value, 0);
      expect_sound_plan(plan, reach, player);
    });
  }
}

TEST(Planner, AnEnemyDeepInANarrowBayIsShutInByTheCutAcrossItsMouth) {
  bool found = false;
  bot::Plan plan;
  run_headless("", [&] {
    set_up_empty_field();
    // A bay of claimed lines, open at the top, 45 nodes deep and 6 wide.
    claim_line({60, 10}, {60, 60});
    claim_line({66, 10}, {66, 60});
    claim_line({60, 60}, {66, 60});
    paint_head(63, 55, 0);
    bot::EnemyTracker tracker;
    tracker.reset();
    tracker.update();
    bot::Reach reach;
    reach.read_screen();
    reach.compute(tracker, 400);
    bot::Planner planner;
    planner.read_screen({60, 10}, COLOR_CLAIMED, nullptr, 0);
    planner.set_enemy(reach, tracker);
    bot::Random rng(1);
    bot::Risk risk;
    found = planner.plan_clear({60, 10}, rng, risk, 1, 0.05, plan);
  });
  ASSERT_TRUE(found);
  EXPECT_TRUE(plan.clears);
  EXPECT_LE(plan.risk, 0.05);
  EXPECT_EQ(plan.walk.count, 0);
  // Straight across from one wall to the other.
  ASSERT_EQ(plan.cut.count, 6);
  for (int k = 0; k < plan.cut.count; ++k) EXPECT_EQ(plan.cut.dir[k], bot::DIR_RIGHT);
}

TEST(Screens, TheRankingShowsTheGamesScoreAndLevelOnItsRowOrBelowTheTable) {
  struct Case {
    int16_t score, level;
  };
  for (const Case c : {Case{123, 4}, Case{0, 2}}) {
    int score = -1;
    int level = -1;
    bool shown = false;
    bool read = false;
    ScratchDir dir;
    run_headless("0 type \\e", [&] {
      enter_game();
      game.score = c.score;
      game.level = c.level;
      gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
      show_ranking();
      shown = bot::ranking_shown();
      read = bot::ranking_result(score, level);
    });
    EXPECT_TRUE(shown);
    ASSERT_TRUE(read) << "score " << c.score;
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(level, c.level);
  }
}

// The round's screen at a glance: the outer rectangle round the margin, also
// when a fill has leaked out of the field and left it claimed (the capture
// draws the frame again); the ranking is no round.
TEST(Screens, TheRoundsScreenIsTheRoundsAlsoWithALeakedFill) {
  struct Case {
    const char* what;
    void (*show)();
    bool round;
    int outer;  // the outer rectangle's colour at its top left corner
  };
  const Case cases[] = {
      {"a round", [] { setup_round(); }, true, COLOR_EDGE},
      {"a round with a leaked fill",
       [] {
         setup_round();
         set_solid_fill(COLOR_CLAIMED);
         gfx_flood_fill(1, 54, COLOR_EMPTY);
         draw_field_frame(COLOR_EDGE);
       },
       true, COLOR_CLAIMED},
      {"the ranking",
       [] {
         gfx_text_justify(GFX_CENTRE_TEXT, GFX_CENTRE_TEXT);
         show_ranking();
       },
       false, COLOR_EMPTY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool round = !c.round;
    int outer = -1;
    ScratchDir dir;
    run_headless("0 type \\e", [&] {
      enter_game();
      c.show();
      round = bot::play_screen();
      outer = gfx_get_pixel(0, 50);
    });
    EXPECT_EQ(round, c.round);
    EXPECT_EQ(outer, c.outer);
  }
}

}  // namespace
