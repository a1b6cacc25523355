// Pictures of the machine as it stands: what the player sees as a PNG, the
// graphics plane's raw colour indices as a PGM, and the console as text. The
// headless runner's snapshots, the desktop's screenshots and a bot take them
// from here, so every one of them shows the same picture.
//
//   if (!picture_write_png("shot.png")) con_print_error(...);
//
// A file is written beside PATH under a new name first and takes PATH's place
// only once it is whole: a write that fails leaves no partial file, and
// whatever PATH held before stays as it was. The same machine state always
// gives the same bytes.
#pragma once
#include <cstdint>
#include <string>

// Writes what the player sees (the text plane over the graphics plane through
// the palette) as a 640 x 400 8-bit RGB PNG. False when it could not be written.
bool picture_write_png(const std::string& path);

// Writes the graphics plane as a PGM (P5, 640 x 400, maxval 15): each pixel's
// colour index, whatever the palette shows for it. False when it could not be
// written.
bool picture_write_pgm(const std::string& path);

// Writes picture_console_text() to PATH. False when it could not be written.
bool picture_write_text(const std::string& path);

// The console as 25 lines of UTF-8, each ended by "\n", trailing blanks
// removed; a cell with no printable character shows as blanks as wide as it.
std::string picture_console_text();

// Writes width x height 0x00RRGGBB pixels, row by row, as an 8-bit RGB PNG
// with fixed compression settings and no time stamp. False when it could not
// be written.
bool png_write_rgb(const std::string& path, const uint32_t* pixels, int width, int height);
