// Capture and round end: the area capture, the tally, death and level clear.
#pragma once
#include <cstdint>

// Captures the side of the finished cut without the enemy; 1 when the level
// is cleared.
int16_t capture_area();
// Counts the claimed tally points into the score; bonus 1 after a level clear.
void tally_round(int16_t bonus);
// The death sequence at the point of death (x, y), with its tally.
void lose_life(int16_t x, int16_t y);
// The level-clear sequence, with its tally.
void clear_level();
