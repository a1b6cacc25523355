// Placeholder until the graphics plane lands.
#include "platform/gfx.h"
int16_t gfx_open() { return 0; }
void gfx_close() {}
bool gfx_is_open() { return false; }
int16_t gfx_max_x() { return GFX_WIDTH - 1; }
int16_t gfx_max_y() { return GFX_HEIGHT - 1; }
void gfx_clear() {}
void gfx_set_colour(int) {}
void gfx_set_fill(int, int) {}
void gfx_fill_rect(int, int, int, int) {}
void gfx_rect(int, int, int, int) {}
void gfx_line(int, int, int, int) {}
void gfx_circle(int, int, int) {}
int gfx_get_pixel(int, int) { return 0; }
void gfx_set_palette(int, int) {}
void gfx_text_scale(int, int, int, int) {}
void gfx_text_justify(int, int) {}
void gfx_text(int, int, const char*) {}
void gfx_flood_fill(int, int, int) {}
const char* gfx_error_text(int) { return ""; }
static uint8_t plane[GFX_WIDTH * GFX_HEIGHT];
const uint8_t* gfx_pixels() { return plane; }
int gfx_palette_colour(int index) { return index; }
uint32_t gfx_table_rgb(int) { return 0; }
void gfx_reset() {}
