// What the screen shows: the text plane over the graphics plane.
#pragma once
#include <cstdint>

// Writes the 640 x 400 picture as 0x00RRGGBB pixels, row by row: the
// graphics through the palette, covered by the set pixels of console glyphs
// and by the cursor while it is shown.
void compose_frame(uint32_t* out);
