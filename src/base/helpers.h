// The few drawing and key helpers that every part of the game uses: the
// frame round the field, the shadowed texts, the tone's reset and the flush
// of the typed keys.
#pragma once
#include <cstdint>

// The two frame lines round the field in `colour`.
void draw_field_frame(int colour);
// The text twice, shadow in `colour` one pixel right and down, then the text
// in colour + 8 one pixel left and up; colours 6 and 14 in LCD mode.
void draw_shadow_text(int16_t x, int16_t y, int colour, const char* text);
// Leaves the tone generator at 2000 Hz and silent.
void reset_tone();
// Drops every waiting typed character.
void flush_keys();
