// The capture of a finished cut: which side of the new line is filled, the
// fills themselves, and whether the enemy is now shut in.
//
// Everything is read from the surface. The areas are what a fill bounded by
// claimed ground covers; the enemy's area is found by filling a side and then
// looking at the pixel of the enemy's head.
#include "base/game_state.h"
#include "base/helpers.h"
#include "capture/capture.h"
#include "platform/gfx.h"

namespace {

// The pixel just inside the frame's top-left corner: it lies in the frame
// strip, which only a fill of the outer area reaches.
constexpr int OUTER_AREA_X = 12;
constexpr int OUTER_AREA_Y = 61;

// The first side of a line that left and arrived along one axis in opposite
// directions, with its end off the start's column or row: the inside of the U,
// the side of the last stretch that faces the line's start. 0 when the line is
// no such U.
int16_t u_turn_side(int16_t a, int16_t d) {
  if (a == game.cut_start_x || d == game.cut_start_y) return 0;
  const bool vertical =
      game.cut_start_dy != 0 && game.cut_exit_dy != 0 && game.cut_exit_dy != game.cut_start_dy;
  const bool horizontal =
      game.cut_start_dx != 0 && game.cut_exit_dx != 0 && game.cut_exit_dx != game.cut_start_dx;
  if (vertical) return game.cut_start_x < game.cut_end_x ? -1 : 1;
  if (horizontal) return game.cut_start_y < game.cut_end_y ? -1 : 1;
  return 0;
}

// Claimed ground on both sides at once: fill towards the middle of the field
// first.
int16_t tie_break_side(bool vertical) {
  const int16_t q = vertical
                        ? static_cast<int16_t>(2 * game.cut_end_x / game.screen_w)
                        : static_cast<int16_t>(2 * (game.cut_end_y - 60) / (game.screen_h - 60));
  return q == 0 ? 1 : -1;
}

// Retraces the line's last straight stretch from its end, a resting position
// at a time, until claimed ground lies beside it: at the bend where the stretch
// began, or where the line left the network. The first fill goes into the
// corner that claimed ground encloses.
int16_t side_walk_side(int16_t a, int16_t d) {
  const bool vertical = game.cut_exit_dx == 0;
  int16_t x = vertical ? a : game.cut_end_x;
  int16_t y = vertical ? game.cut_end_y : d;
  const int field_right = game.screen_w - 11;
  const int field_bottom = game.screen_h - 11;
  // A line always arrives with a step; without one the walk would stand still.
  if (game.cut_exit_dx == 0 && game.cut_exit_dy == 0) return 1;
  for (;;) {
    if (vertical) {
      y = static_cast<int16_t>(y - 2 * game.cut_exit_dy);
    } else {
      x = static_cast<int16_t>(x - 2 * game.cut_exit_dx);
    }
    // Every straight run of the network ends at claimed ground before the
    // frame, so in play the walk never gets here. Should it, either side does:
    // the fill loop tries the other side when the first holds the enemy.
    if (x < 12 || x > field_right || y < 60 || y > field_bottom) return 1;
    const bool plus =
        (vertical ? gfx_get_pixel(a + 2, y) : gfx_get_pixel(x, d + 2)) == COLOR_CLAIMED;
    const bool minus =
        (vertical ? gfx_get_pixel(a - 2, y) : gfx_get_pixel(x, d - 2)) == COLOR_CLAIMED;
    if (plus && minus) return tie_break_side(vertical);
    if (plus) return 1;
    if (minus) return -1;
  }
}

}  // namespace

// Fills the side of the finished cut without the enemy with the captured
// colour; 1 when that side was the outer area, so the enemy is shut in.
// Called by complete_cut, which redraws the frame afterwards.
int16_t capture_area() {
  // The last cell of the line, just before its end cell.
  const int16_t a = static_cast<int16_t>(game.player_x - game.cut_exit_dx);
  const int16_t d = static_cast<int16_t>(game.player_y - game.cut_exit_dy);
  const int16_t head_x = game.enemy_x[game.enemy_head];
  const int16_t head_y = game.enemy_y[game.enemy_head];
  const bool vertical = game.cut_exit_dx == 0;

  // The head's cell may have been painted claimed by the line's fill; marked
  // in edge colour, its pixel tells whether a fill has reached the enemy.
  set_solid_fill(COLOR_EDGE);
  plot_cell(head_x, head_y);

  int16_t side = u_turn_side(a, d);
  if (side == 0) side = side_walk_side(a, d);
  const int16_t first_side = side;

  // The frame in claimed colour bounds the fills inside the field.
  draw_field_frame(COLOR_CLAIMED);

  for (;;) {
    // The seed lies in the two-pixel gap beside the last cell; both its
    // coordinates are multiples of 4, so it is never a pixel of the network.
    const int seed_x = vertical ? a + 2 * side : a;
    const int seed_y = vertical ? d : d + 2 * side;
    set_solid_fill(COLOR_CUT);
    gfx_flood_fill(seed_x, seed_y, COLOR_CLAIMED);
    if (gfx_get_pixel(head_x, head_y) == COLOR_EDGE) break;

    // The fill covered the enemy: empty that area again, its enemy cells and
    // spark lines with it.
    set_solid_fill(COLOR_EMPTY);
    gfx_flood_fill(head_x, head_y, COLOR_CLAIMED);
    if (side != first_side) break;  // both sides hold the enemy: nothing taken
    side = static_cast<int16_t>(-side);
    set_solid_fill(COLOR_EDGE);
    plot_cell(head_x, head_y);
  }

  return gfx_get_pixel(OUTER_AREA_X, OUTER_AREA_Y) == COLOR_CUT ? 1 : 0;
}
