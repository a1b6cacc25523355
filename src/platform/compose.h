// What the screen shows: the text plane over the graphics plane.
#pragma once
#include <cstdint>

// Writes the 640 x 400 picture as 0x00RRGGBB pixels, row by row: the
// graphics through the palette, covered by the set pixels of console glyphs
// and by the cursor while it is shown.
void compose_frame(uint32_t* out);

// --- for tests and benchmarks --------------------------------------------
// The graphics pass alone (the plane through the palette, no text) by one
// method: 0 one pixel at a time, 1 pixel pairs, 2 SSSE3, 3 AVX2. False, and
// nothing written, where this processor cannot run the method.
bool compose_graphics_by(int method, uint32_t* out);
