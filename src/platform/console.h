// The text plane of the machine: 80 x 25 cells of 8 x 16 pixels lying over
// the graphics plane, Shift-JIS text, a cursor, and line input.
//
// Output interprets "\n", BEL (a beep), and the sequences ESC[>5l (cursor
// shown), ESC[>5h (cursor hidden), ESC[32m (green), ESC[0m (normal white) and
// ESC[1D (one column left). Sequences and double-byte characters may arrive
// split over several calls.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int CON_COLUMNS = 80;
constexpr int CON_ROWS = 25;

// All cells blank, cursor to column 1, row 1.
void con_clear();
// Cursor to column x, row y, both from 1; a call outside the screen is ignored.
void con_goto(int x, int y);
// printf-style text at the cursor, in the current attribute.
void con_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// printf-style text in the colour chosen by con_text_colour.
void con_print_colour(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The colour of con_print_colour: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
// 5 magenta, 6 yellow, 7 white, 8..15 as 0..7.
void con_text_colour(int colour);
// The standard error stream of the game: the console, and the terminal.
void con_print_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raw bytes at the cursor, as con_print would print them.
void con_write(const char* bytes, size_t count);
// Reads one typed line with echo and editing, without its line end; at most
// capacity - 1 bytes are stored and terminated, the rest of the line dropped.
void con_read_line(char* buffer, int capacity);
// While stream is 1 (standard output) or 2 (standard error), everything
// printed is also handed to the host's terminal as UTF-8; 0 ends that.
void con_set_echo(int stream);

// --- for hosts and tests -------------------------------------------------
struct ConCell {
  uint16_t code;   // single byte, or lead << 8 | trail; 0x20 for blank
  uint8_t colour;  // console colour 0..7
  uint8_t part;    // 0 one-column character, 1 left half, 2 right half
};
const ConCell& con_cell(int column, int row);  // from 1, like con_goto
// The 80 cells of a row (from 1, clamped to the screen), column 1 first.
const ConCell* con_row_cells(int row);
int con_cursor_column();
int con_cursor_row();
bool con_cursor_visible();
void con_set_cursor_visible(bool visible);
// Back to the state at power-on.
void con_reset();
