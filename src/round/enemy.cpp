// The enemy chain: a diagonal line of cells that bounces through the open
// field, turns at the frame and at claimed ground, passes over its own body
// and spark lines, and kills on reaching the player or the line being cut.
#include "base/game_state.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "round/chance.h"
#include "round/round.h"

namespace {

// The ring slot after `slot`, wrapping at the chain's length.
int next_slot(int slot) {
  const int next = slot + 1;
  return next == game.enemy_len ? 0 : next;
}

// True on the four frame lines at which the enemy turns; the head's test
// point lies on the same lattice as they do, so it meets them exactly.
bool on_frame_line(int x, int y) {
  return x == 10 || x == game.screen_w - 10 || y == 58 || y == game.screen_h - 10;
}

}  // namespace

// One step of the enemy chain, the last step of every frame: the tail is
// erased, the random draw may reverse an axis or fire a spark, and the head
// moves, turns or kills.
int16_t move_enemy() {
  const int tail = next_slot(game.enemy_head);

  // The erasures spare the line being cut, captured regions, the claimed
  // network and the player: only cut colour under the tail is kept, and a
  // link cell is erased only where it is open.
  set_solid_fill(COLOR_EMPTY);
  if (gfx_get_pixel(game.enemy_x[tail], game.enemy_y[tail]) != COLOR_CUT) {
    plot_cell(game.enemy_x[tail], game.enemy_y[tail]);
  }
  const int after_tail = next_slot(tail);
  game.probe_x = static_cast<int16_t>((game.enemy_x[tail] + game.enemy_x[after_tail]) / 2);
  game.probe_y = static_cast<int16_t>((game.enemy_y[tail] + game.enemy_y[after_tail]) / 2);
  if (is_open_colour(gfx_get_pixel(game.probe_x, game.probe_y)) != 0) {
    plot_cell(game.probe_x, game.probe_y);
  }

  // The tail's slot becomes the new head, for now on the old head's place.
  game.enemy_x[tail] = game.enemy_x[game.enemy_head];
  game.enemy_y[tail] = game.enemy_y[game.enemy_head];

  set_solid_fill(COLOR_EDGE);
  const int draw = random_scaled(1200);
  // The reversal bounds are 16-bit numbers and wrap like them at the far
  // ends of the level's range.
  const int16_t reverse_x_below = static_cast<int16_t>(game.level + 1);
  const int16_t reverse_y_below = static_cast<int16_t>(2 * game.level + 2);
  if (draw < reverse_x_below) {
    game.enemy_dx = static_cast<int16_t>(-game.enemy_dx);
  } else if (draw < reverse_y_below) {
    game.enemy_dy = static_cast<int16_t>(-game.enemy_dy);
  } else if (draw > game.spark_threshold) {
    if (fire_spark() == ROUND_ENDED) return ROUND_ENDED;
  }

  // The test point is the cell halfway to the next head position.
  game.probe_x = static_cast<int16_t>(game.enemy_x[tail] + game.enemy_dx);
  game.probe_y = static_cast<int16_t>(game.enemy_y[tail] + game.enemy_dy);
  const int ahead = gfx_get_pixel(game.probe_x, game.probe_y);
  bool moves = false;
  if (ahead == COLOR_EMPTY) {
    moves = true;
  } else if (ahead == COLOR_PLAYER || ahead == COLOR_CUT) {
    lose_life(game.probe_x, game.probe_y);
    return ROUND_ENDED;
  } else if (ahead == COLOR_EDGE) {
    // Its own body and spark lines are passed over; the frame turns it.
    if (on_frame_line(game.probe_x, game.probe_y)) {
      random_enemy_direction();
    } else {
      moves = true;
    }
  } else {
    random_enemy_direction();
  }

  if (moves) {
    game.enemy_x[tail] = static_cast<int16_t>(game.probe_x + game.enemy_dx);
    game.enemy_y[tail] = static_cast<int16_t>(game.probe_y + game.enemy_dy);
    plot_cell(game.enemy_x[tail], game.enemy_y[tail]);
    plot_cell(game.probe_x, game.probe_y);
  }
  game.enemy_head = static_cast<int16_t>(tail);
  return ROUND_GOES_ON;
}

// A new diagonal direction, each axis -2 or +2 with even chances; it may be
// the old one.
void random_enemy_direction() {
  game.enemy_dx = static_cast<int16_t>(random_scaled(2) * 4 - 2);
  game.enemy_dy = static_cast<int16_t>(random_scaled(2) * 4 - 2);
}
