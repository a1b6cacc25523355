// Placeholder until capture and round end land.
#include "capture/capture.h"
int16_t capture_area() { return 0; }
void tally_round(int16_t) {}
void lose_life(int16_t, int16_t) {}
void clear_level() {}
