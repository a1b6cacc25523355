// The storage behind the graphics plane, shared by the drawing and the fill
// sources of the platform; nothing outside gfx_*.cpp includes this.
#pragma once
#include <cstdint>

#include "platform/gfx.h"

namespace gfx_plane {

// Bytes of slack before and after the plane, so that the fill's 16-byte
// scans may read a little past either end of a row without leaving storage.
constexpr int PAD = 64;

// The plane with its slack; pixels start at PAD.
extern uint8_t storage[PAD + GFX_WIDTH * GFX_HEIGHT + PAD];
// The colour index that gfx_fill_rect and gfx_flood_fill paint.
extern uint8_t fill_colour;

// The first pixel of row y.
inline uint8_t* row(int y) { return storage + PAD + y * GFX_WIDTH; }

}  // namespace gfx_plane
