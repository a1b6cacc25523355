// The player's step: walking the claimed network, cutting into the open
// field, the blocked beep, and the end of a cut.
#include "base/game_state.h"
#include "base/helpers.h"
#include "capture/capture.h"
#include "platform/gfx.h"
#include "platform/machine.h"
#include "round/round.h"
#include "sound/notes.h"

namespace {

// Moves the player one cell along the step of this frame.
void step_forward() {
  game.player_x = static_cast<int16_t>(game.player_x + game.input_dx);
  game.player_y = static_cast<int16_t>(game.player_y + game.input_dy);
}

void step_back() {
  game.player_x = static_cast<int16_t>(game.player_x - game.input_dx);
  game.player_y = static_cast<int16_t>(game.player_y - game.input_dy);
}

// The colour `cells` cells ahead of the player along this frame's step.
int colour_ahead(int cells) {
  return gfx_get_pixel(game.player_x + cells * game.input_dx,
                       game.player_y + cells * game.input_dy);
}

// The player dies at its cell.
int16_t player_dies() {
  lose_life(game.player_x, game.player_y);
  return ROUND_ENDED;
}

}  // namespace

// The player's step of one frame, called when exactly one axis is pressed.
// The cell left behind takes the trail colour; edge colour one or two cells
// ahead kills, cut colour blocks, claimed ground is walked and open field cut.
int16_t move_player() {
  // During the step, input_dx and input_dy are the step of one cell.
  game.input_dx = static_cast<int16_t>(game.input_dx * 2);
  game.input_dy = static_cast<int16_t>(game.input_dy * 2);

  set_solid_fill(game.trail_colour);
  plot_player_cell();
  update_edge_marks(COLOR_MARGIN);
  set_solid_fill(COLOR_CUT);

  // The death tests come first, so edge colour ahead kills even on claimed
  // ground.
  if (colour_ahead(1) == COLOR_EDGE) {
    step_forward();
    plot_player_cell();
    return player_dies();
  }
  const int far = colour_ahead(2);
  if (far == COLOR_EDGE) {
    step_forward();
    plot_player_cell();
    step_forward();
    plot_player_cell();
    return player_dies();
  }
  if (far == COLOR_CUT) {
    blocked_beep();
    return ROUND_GOES_ON;
  }

  if (game.cutting == 0) {
    if (far == COLOR_CLAIMED) {
      set_solid_fill(COLOR_CLAIMED);
      step_forward();
      const int middle = gfx_get_pixel(game.player_x, game.player_y);
      if (middle == COLOR_CLAIMED) {
        plot_player_cell();
        wait_ms(game.trail_wait);
        step_forward();
        plot_player_cell();
      } else if (middle == COLOR_CUT) {
        step_back();
        blocked_beep();
      } else {
        // One empty cell between two claimed cells is jumped: it keeps its
        // colour and no cut starts.
        step_forward();
        plot_player_cell();
      }
      return ROUND_GOES_ON;
    }
    // Leaving the claimed network: a cut starts here.
    game.cut_start_x = game.player_x;
    game.cut_start_y = game.player_y;
    game.cut_start_dx = game.input_dx;
    game.cut_start_dy = game.input_dy;
    game.cutting = 1;
    set_solid_fill(COLOR_CUT);
    game.trail_colour = COLOR_CUT;
  }

  step_forward();
  if (gfx_get_pixel(game.player_x, game.player_y) == COLOR_CUT) {
    // Back onto its own line, or into a captured region.
    step_back();
    blocked_beep();
    return ROUND_GOES_ON;
  }
  plot_player_cell();
  step_forward();
  plot_player_cell();
  if (far == COLOR_EMPTY) return ROUND_GOES_ON;
  return complete_cut();
}

// The cut has reached the claimed network: the line becomes claimed ground,
// the capture figure sounds and the side without the enemy is captured.
// On a level clear the round ends without the frame being redrawn.
int16_t complete_cut() {
  // Empty both end cells first, so that the fill that repaints the line
  // stays on it: the line touches the network only through those cells.
  set_solid_fill(COLOR_EMPTY);
  plot_player_cell();
  game.cut_end_x = game.player_x;
  game.cut_end_y = game.player_y;
  game.cut_exit_dx = game.input_dx;
  game.cut_exit_dy = game.input_dy;
  game.player_x = game.cut_start_x;
  game.player_y = game.cut_start_y;
  plot_player_cell();

  // The fill must not spread across corners: the line touches the network
  // diagonally next to its emptied end cells.
  game.player_x = static_cast<int16_t>(game.cut_start_x + game.cut_start_dx);
  game.player_y = static_cast<int16_t>(game.cut_start_y + game.cut_start_dy);
  set_solid_fill(COLOR_CLAIMED);
  gfx_flood_fill(game.player_x, game.player_y, COLOR_EMPTY);

  game.player_x = game.cut_start_x;
  game.player_y = game.cut_start_y;
  plot_player_cell();
  game.player_x = game.cut_end_x;
  game.player_y = game.cut_end_y;
  plot_player_cell();

  play_notes("<CEG", "111");
  if (capture_area() != 0) {
    clear_level();
    return ROUND_ENDED;
  }
  draw_field_frame(COLOR_EDGE);
  game.cutting = 0;
  game.trail_colour = COLOR_CLAIMED;
  return ROUND_GOES_ON;
}

// A step into cut colour: 880 Hz for 50 ms. The 50 ms are spent also without
// sound.
void blocked_beep() {
  if (game.sound_on != 0) tone_on(880);
  wait_ms(50);
  tone_off();
}
