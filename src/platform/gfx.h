// The graphics plane of the machine: 640 x 400 colour indices with a
// 16-entry palette, the drawing primitives the game uses, and read-back.
//
// The game draws with these operations and reads single pixels back as its
// collision map; a host shows the plane through the palette (see compose.h).
// All coordinates are clipped to the surface.
#pragma once
#include <cstdint>

constexpr int GFX_WIDTH = 640;
constexpr int GFX_HEIGHT = 400;

// Text justification values of gfx_text_justify.
constexpr int GFX_LEFT_TEXT = 0;
constexpr int GFX_CENTRE_TEXT = 1;
constexpr int GFX_RIGHT_TEXT = 2;
constexpr int GFX_BOTTOM_TEXT = 0;
constexpr int GFX_TOP_TEXT = 2;

// Starts the graphics plane: 0, or a negative error code from the host.
int16_t gfx_open();
// Ends the graphics plane and gives the console back.
void gfx_close();
// True between a successful gfx_open and gfx_close.
bool gfx_is_open();
int16_t gfx_max_x();
int16_t gfx_max_y();
// Every pixel to 0, drawing position to 0, 0.
void gfx_clear();
void gfx_set_colour(int colour);
// Selects the fill for gfx_fill_rect and gfx_flood_fill; style 1 is solid.
void gfx_set_fill(int style, int colour);
// Filled rectangle, both corners included, in the fill colour.
void gfx_fill_rect(int left, int top, int right, int bottom);
// One-pixel outline on those lines, in the drawing colour.
void gfx_rect(int left, int top, int right, int bottom);
// One pixel wide line, both ends included, in the drawing colour.
void gfx_line(int x1, int y1, int x2, int y2);
// Circle outline round (x, y), in the drawing colour.
void gfx_circle(int x, int y, int radius);
// The index last drawn at (x, y), whatever the palette; 0 off the surface.
int gfx_get_pixel(int x, int y);
// Palette entry `index` shows colour `colour` of the fixed table from now on.
void gfx_set_palette(int index, int colour);
void gfx_text_scale(int mul_x, int div_x, int mul_y, int div_y);
void gfx_text_justify(int horizontal, int vertical);
// Bitmap text in the drawing colour, set glyph pixels only.
void gfx_text(int x, int y, const char* text);
// 4-connected flood fill in the fill colour over every pixel not of `border`.
void gfx_flood_fill(int x, int y, int border);
// The text of a graphics error code.
const char* gfx_error_text(int code);

// --- for hosts and tests -------------------------------------------------
// The plane itself, GFX_WIDTH x GFX_HEIGHT indices, row by row.
const uint8_t* gfx_pixels();
// The colour (0..15 of the fixed table) that palette entry `index` shows.
int gfx_palette_colour(int index);
// The fixed colour table as 0xRRGGBB, levels 0..15 scaled to 0..255.
uint32_t gfx_table_rgb(int colour);
// Back to the state before any gfx_open.
void gfx_reset();
