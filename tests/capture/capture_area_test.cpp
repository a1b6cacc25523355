// The capture of a finished cut, on fields drawn with the game's own drawing
// and cuts left as complete_cut leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/game_state.h"
#include "base/helpers.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "round/round.h"
#include "support/game_fixture.h"

namespace {

struct Point {
  int x, y;
};

// The empty field inside its frame, as a round's set-up leaves it.
void empty_field() {
  enter_game();
  draw_field_frame(COLOR_EDGE);
}

// Claimed cells from one resting position to another along one axis.
void claimed_line(Point from, Point to) {
  set_solid_fill(COLOR_CLAIMED);
  gfx_fill_rect(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                std::max(from.y, to.y) + 1);
}

void claimed_box(int left, int top, int right, int bottom) {
  claimed_line({left, top}, {right, top});
  claimed_line({left, bottom}, {right, bottom});
  claimed_line({left, top}, {left, bottom});
  claimed_line({right, top}, {right, bottom});
}

int step_towards(int from, int to) { return to > from ? 2 : to < from ? -2 : 0; }

// A finished cut along `path` (start, bends, end): repainted claimed, the
// player on its end, the cut variables as complete_cut leaves them.
void finished_cut(const std::vector<Point>& path) {
  for (size_t i = 1; i < path.size(); ++i) claimed_line(path[i - 1], path[i]);
  const Point start = path[0], second = path[1];
  const Point end = path.back(), before_end = path[path.size() - 2];
  game.cut_start_x = static_cast<int16_t>(start.x);
  game.cut_start_y = static_cast<int16_t>(start.y);
  game.cut_start_dx = static_cast<int16_t>(step_towards(start.x, second.x));
  game.cut_start_dy = static_cast<int16_t>(step_towards(start.y, second.y));
  game.cut_end_x = static_cast<int16_t>(end.x);
  game.cut_end_y = static_cast<int16_t>(end.y);
  game.cut_exit_dx = static_cast<int16_t>(step_towards(before_end.x, end.x));
  game.cut_exit_dy = static_cast<int16_t>(step_towards(before_end.y, end.y));
  game.player_x = game.cut_end_x;
  game.player_y = game.cut_end_y;
}

// The enemy's head at `head`, its body trailing up and to the left.
void enemy_at(Point head, int head_colour = COLOR_EDGE) {
  game.enemy_len = 8;
  game.enemy_head = 3;
  set_solid_fill(COLOR_EDGE);
  for (int k = 0; k < game.enemy_len; ++k) {
    const int slot = (game.enemy_head - k + game.enemy_len) % game.enemy_len;
    game.enemy_x[slot] = static_cast<int16_t>(head.x - 4 * k);
    game.enemy_y[slot] = static_cast<int16_t>(head.y - 4 * k);
    if (k > 0) plot_cell(head.x - 4 * k, head.y - 4 * k);
  }
  set_solid_fill(head_colour);
  plot_cell(head.x, head.y);
}

int px(Point p) { return gfx_get_pixel(p.x, p.y); }

// Every pixel of the field's outermost two-pixel ring.
std::vector<int> frame_strip_colours() {
  std::vector<int> colours;
  for (int x = 12; x <= 629; ++x) {
    for (int y : {60, 61, 388, 389}) colours.push_back(gfx_get_pixel(x, y));
  }
  for (int y = 60; y <= 389; ++y) {
    for (int x : {12, 13, 628, 629}) colours.push_back(gfx_get_pixel(x, y));
  }
  return colours;
}

// A U hanging from a claimed line at y 102: down at x 202, across at y 202, up
// at x 302. Its inside is x 204..301, y 104..201.
const std::vector<Point> kUHangingFromTheTop = {{202, 102}, {202, 202}, {302, 202}, {302, 102}};
constexpr Point kInsideU = {250, 150};
constexpr Point kOutsideU = {400, 250};

TEST(CaptureArea, AUWithTheEnemyOutsideCapturesItsInside) {
  struct Case {
    const char* what;
    int head_colour;
  };
  // The line's fill repaints an enemy cell that touches the new line claimed;
  // the capture must still find the enemy there.
  for (const Case c : {Case{"enemy cell in edge colour", COLOR_EDGE},
                       Case{"head repainted claimed by the line", COLOR_CLAIMED}}) {
    SCOPED_TRACE(c.what);
    int16_t result = -1;
    run_headless("", [&] {
      empty_field();
      claimed_line({102, 102}, {502, 102});
      finished_cut(kUHangingFromTheTop);
      enemy_at({304, 152}, c.head_colour);
      result = capture_area();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(px(kInsideU), COLOR_CUT);
    EXPECT_EQ(px({204, 104}), COLOR_CUT);
    EXPECT_EQ(px({301, 201}), COLOR_CUT);
    EXPECT_EQ(px(kOutsideU), COLOR_EMPTY);
    EXPECT_EQ(px({304, 152}), COLOR_EDGE);
    EXPECT_EQ(px({12, 61}), COLOR_EMPTY);
    // The frame is left in claimed colour for the caller to redraw.
    EXPECT_EQ(px({10, 58}), COLOR_CLAIMED);
    EXPECT_EQ(px({11, 200}), COLOR_CLAIMED);
  }
}

TEST(CaptureArea, AURoundTheEnemyCapturesTheOutsideAndClearsTheLevel) {
  int16_t result = -1;
  run_headless("", [&] {
    empty_field();
    claimed_line({102, 102}, {502, 102});
    finished_cut(kUHangingFromTheTop);
    enemy_at({252, 152});
    // Enemy-coloured cells lying in the frame strip must not stop the fill
    // from running round it.
    set_solid_fill(COLOR_EDGE);
    plot_cell(12, 200);
    plot_cell(628, 300);
    plot_cell(320, 60);
    plot_cell(320, 388);
    result = capture_area();
  });
  EXPECT_EQ(result, 1);
  // The inside was filled first, then emptied again with the enemy's body.
  EXPECT_EQ(px(kInsideU), COLOR_EMPTY);
  EXPECT_EQ(px({224, 124}), COLOR_EMPTY);  // the last body segment
  EXPECT_EQ(px({252, 152}), COLOR_EDGE);   // the head, drawn again
  EXPECT_EQ(px(kOutsideU), COLOR_CUT);
  EXPECT_EQ(px({104, 104}), COLOR_CUT);  // under the top line's left part
  const std::vector<int> strip = frame_strip_colours();
  EXPECT_EQ(std::count(strip.begin(), strip.end(), COLOR_CUT), static_cast<long>(strip.size()));
  // The fill stays inside the frame.
  EXPECT_EQ(px({9, 200}), COLOR_EMPTY);
  EXPECT_EQ(px({10, 58}), COLOR_CLAIMED);
}

TEST(CaptureArea, AUTriesItsInsideFirstEvenWhereItsLastLegBendsAway) {
  // A U whose last leg starts at a bend away from the line's start: walked
  // back, that leg has claimed ground on its outer side first, but the inside
  // of the U is tried first. The side tried first shows in the enemy's body:
  // a side that held the enemy is emptied again, body cells and all.
  const std::vector<Point> down_and_up = {{202, 102}, {202, 250}, {350, 250},
                                          {350, 178}, {302, 178}, {302, 102}};
  const std::vector<Point> right_and_left = {{102, 202}, {250, 202}, {250, 350},
                                             {178, 350}, {178, 302}, {102, 302}};
  struct Case {
    const char* what;
    const std::vector<Point>& cut;
    Point network_from, network_to;  // the line the U hangs from
    Point inside, pocket, outside;   // the inside, the inside's step, the outside
    Point enemy;
    int16_t result;
  };
  const Case cases[] = {
      {"vertical, enemy outside",
       down_and_up,
       {102, 102},
       {502, 102},
       {250, 200},
       {320, 220},
       {320, 150},
       {450, 300},
       0},
      {"vertical, enemy inside",
       down_and_up,
       {102, 102},
       {502, 102},
       {250, 150},
       {320, 220},
       {320, 150},
       {252, 200},
       1},
      {"horizontal, enemy outside",
       right_and_left,
       {102, 102},
       {102, 382},
       {200, 250},
       {220, 320},
       {150, 320},
       {450, 300},
       0},
      {"horizontal, enemy inside",
       right_and_left,
       {102, 102},
       {102, 382},
       {150, 250},
       {220, 320},
       {150, 320},
       {200, 252},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool enemy_inside = c.result == 1;
    int16_t result = -1;
    run_headless("", [&] {
      empty_field();
      claimed_line(c.network_from, c.network_to);
      finished_cut(c.cut);
      enemy_at(c.enemy);
      result = capture_area();
    });
    EXPECT_EQ(result, c.result);
    const int inside = enemy_inside ? COLOR_EMPTY : COLOR_CUT;
    const int outside = enemy_inside ? COLOR_CUT : COLOR_EMPTY;
    EXPECT_EQ(px(c.inside), inside);
    EXPECT_EQ(px(c.pocket), inside);
    EXPECT_EQ(px(c.outside), outside);
    EXPECT_EQ(px(c.enemy), COLOR_EDGE);
    // The inside was tried first: emptied with the body in it when it held the
    // enemy, and the outside never filled and emptied when it did not.
    EXPECT_EQ(px({c.enemy.x - 4, c.enemy.y - 4}), enemy_inside ? COLOR_EMPTY : COLOR_EDGE);
    EXPECT_EQ(px({c.enemy.x - 28, c.enemy.y - 28}), enemy_inside ? COLOR_EMPTY : COLOR_EDGE);
  }
}

TEST(CaptureArea, ALineThatArrivesTheWayItLeftTakesItsFirstSideFromTheWalk) {
  // Down into the box (102, 102)-(502, 302), right, down, back left a little
  // and down onto its bottom. Walked back, the last leg has the short stretch
  // at y 202 on its right: the right-hand area is tried first. The start lies
  // to the left of the end, the side a U would take.
  int16_t result = -1;
  run_headless("", [&] {
    empty_field();
    claimed_box(102, 102, 502, 302);
    finished_cut({{202, 102}, {202, 150}, {350, 150}, {350, 202}, {302, 202}, {302, 302}});
    enemy_at({150, 250});
    result = capture_area();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(px({450, 200}), COLOR_CUT);
  EXPECT_EQ(px({250, 120}), COLOR_CUT);
  EXPECT_EQ(px({320, 250}), COLOR_CUT);
  EXPECT_EQ(px({250, 250}), COLOR_EMPTY);
  EXPECT_EQ(px({320, 180}), COLOR_EMPTY);
  // The enemy's side was never filled and emptied: its body is whole.
  EXPECT_EQ(px({146, 246}), COLOR_EDGE);
  EXPECT_EQ(px({122, 222}), COLOR_EDGE);
}

TEST(CaptureArea, AStraightCutAcrossABoxFillsTowardsTheMiddleFirst) {
  struct Case {
    Point from, to;   // the cut
    Point captured;   // a pixel of the half that is taken
    Point left_open;  // a pixel of the other half
  };
  // Vertical cuts across the box (102, 102)-(502, 302), horizontal ones across
  // (102, 102)-(502, 342); the walk runs back to the start and finds the box on
  // both sides.
  const Case cases[] = {
      {{318, 102}, {318, 302}, {324, 200}, {312, 200}},  // left of the middle: right first
      {{322, 102}, {322, 302}, {316, 200}, {328, 200}},  // middle or right of it: left first
      {{318, 302}, {318, 102}, {324, 200}, {312, 200}},  // the same, cut upwards
      {{102, 226}, {502, 226}, {300, 232}, {300, 220}},  // above 230: down first
      {{102, 230}, {502, 230}, {300, 224}, {300, 236}},  // 230 or below: up first
      {{502, 226}, {102, 226}, {300, 232}, {300, 220}},  // the same, cut leftwards
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "cut " << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y);
    const bool vertical = c.from.x == c.to.x;
    int16_t result = -1;
    run_headless("", [&] {
      empty_field();
      claimed_box(102, 102, 502, vertical ? 302 : 342);
      finished_cut({c.from, c.to});
      enemy_at({40, 80});
      result = capture_area();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(px(c.captured), COLOR_CUT);
    EXPECT_EQ(px(c.left_open), COLOR_EMPTY);
    EXPECT_EQ(px({60, 200}), COLOR_EMPTY);  // outside the box
  }
}

TEST(CaptureArea, AnLShapedCutFillsTheCornerOfItsBendFirst) {
  // Into the box (102, 102)-(502, 302) from its left side, right to x 302,
  // then down to its bottom: the corner is x 104..301, y 204..301.
  const std::vector<Point> l_cut = {{102, 202}, {302, 202}, {302, 302}};
  struct Case {
    const char* what;
    Point enemy;
    int corner, rest;
  };
  for (const Case c : {Case{"enemy outside the box", {40, 80}, COLOR_CUT, COLOR_EMPTY},
                       Case{"enemy in the corner", {200, 260}, COLOR_EMPTY, COLOR_CUT}}) {
    SCOPED_TRACE(c.what);
    int16_t result = -1;
    run_headless("", [&] {
      empty_field();
      claimed_box(102, 102, 502, 302);
      finished_cut(l_cut);
      enemy_at(c.enemy);
      result = capture_area();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(px({150, 290}), c.corner);
    EXPECT_EQ(px({400, 150}), c.rest);
    EXPECT_EQ(px({150, 150}), c.rest);
    EXPECT_EQ(px({60, 200}), COLOR_EMPTY);
    EXPECT_EQ(px(c.enemy), COLOR_EDGE);
  }
}

TEST(CaptureArea, ACutThatEndsOnItsOwnStartCellCapturesItsLoop) {
  // From the box's top-left corner up, left, down and right back onto the
  // corner: the loop's inside is x 84..101, y 84..101.
  int16_t result = -1;
  run_headless("", [&] {
    empty_field();
    claimed_box(102, 102, 502, 302);
    finished_cut({{102, 102}, {102, 82}, {82, 82}, {82, 102}, {102, 102}});
    enemy_at({40, 300});
    result = capture_area();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(px({84, 84}), COLOR_CUT);
  EXPECT_EQ(px({101, 101}), COLOR_CUT);
  EXPECT_EQ(px({92, 110}), COLOR_EMPTY);
  EXPECT_EQ(px({300, 200}), COLOR_EMPTY);
}

TEST(CaptureArea, ACutThatSplitsNothingCapturesNothingAndLeavesTheHeadEmpty) {
  // A straight line between two short lines: the field stays one area, with
  // the enemy on both sides of the line.
  int16_t result = -1;
  run_headless("", [&] {
    empty_field();
    claimed_line({202, 302}, {402, 302});
    claimed_line({202, 102}, {402, 102});
    finished_cut({{302, 302}, {302, 102}});
    enemy_at({100, 200});
    result = capture_area();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(px({100, 200}), COLOR_EMPTY);  // the head cell is not drawn again
  EXPECT_EQ(px({96, 196}), COLOR_EMPTY);   // nor its body
  EXPECT_EQ(px({350, 200}), COLOR_EMPTY);
  EXPECT_EQ(px({250, 200}), COLOR_EMPTY);
  EXPECT_EQ(px({12, 61}), COLOR_EMPTY);
  EXPECT_EQ(px({302, 200}), COLOR_CLAIMED);
}

TEST(CaptureArea, ASideWalkThatMeetsNoClaimedGroundStopsAtTheFrame) {
  // A lone vertical line from the frame's edge row down onto a short line:
  // nothing lies beside it, so the walk runs up to the frame. The enemy is
  // shut in a box of its own, so the first side tried is taken.
  int16_t result = -1;
  run_headless("", [&] {
    empty_field();
    claimed_line({202, 302}, {402, 302});
    claimed_box(482, 122, 542, 182);
    finished_cut({{302, 62}, {302, 302}});
    enemy_at({512, 152});
    result = capture_area();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(px({100, 200}), COLOR_CUT);
  EXPECT_EQ(px({400, 200}), COLOR_CUT);
  EXPECT_EQ(px({530, 170}), COLOR_EMPTY);  // the enemy's box
}

}  // namespace
