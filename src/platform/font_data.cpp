// Placeholder until the glyphs land.
#include "platform/font.h"
const uint8_t* font_8x16(uint8_t) { return nullptr; }
const uint8_t* font_16x16(int, int) { return nullptr; }
