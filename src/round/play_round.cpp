// Placeholder until round play lands.
#include "round/round.h"
// Round steps that draw nothing and change no state; play_round returns 1 because 0 would keep
// play_rounds looping, as no life is taken.
int16_t play_round() { return 1; }
void setup_round() {}
int16_t play_frame() { return 1; }
void draw_field_frame(int) {}
void update_edge_marks(int) {}
void draw_column_marks(int) {}
void draw_row_marks(int) {}
// Not ROUND_ENDED, since neither lose_life nor clear_level has run.
int16_t move_player() { return ROUND_GOES_ON; }
int16_t complete_cut() { return ROUND_GOES_ON; }
void blocked_beep() {}
int16_t move_enemy() { return ROUND_GOES_ON; }
void random_enemy_direction() {}
int16_t fire_spark() { return ROUND_GOES_ON; }
