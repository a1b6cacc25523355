// Round play: the playfield, the frame loop, the player and its cuts, the
// enemy chain, the sparks.
//
// The step functions return ROUND_GOES_ON, or ROUND_ENDED once lose_life or
// clear_level has run and the round is over.
#pragma once
#include <cstdint>

constexpr int16_t ROUND_GOES_ON = 0;
constexpr int16_t ROUND_ENDED = 1;

// One round: 1 when the player quit, 0 after a death or a level clear.
int16_t play_round();
// The round's set-up: screen, HUD, start block, player, enemy, the life.
void setup_round();
// One frame of play: -1 while the round goes on, else play_round's result.
int16_t play_frame();

// Draws (COLOR_PLAYER) or erases (COLOR_MARGIN) the player's position marks.
void update_edge_marks(int colour);
void draw_column_marks(int colour);
void draw_row_marks(int colour);

int16_t move_player();
int16_t complete_cut();
// 880 Hz for 50 ms; the 50 ms are spent also without sound.
void blocked_beep();

int16_t move_enemy();
void random_enemy_direction();
int16_t fire_spark();
