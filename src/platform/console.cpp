// The text plane of the machine: 80 x 25 cells over the graphics plane.
//
// Bytes reach the plane through one decoder that keeps its state between
// calls, since a Shift-JIS character or an escape sequence may arrive split
// (the panic screen copies its file byte by byte). A byte 0x81..0x9F or
// 0xE0..0xFC begins a two-byte character, two columns wide unless its lead
// is 0x85, or 0x86 with a second byte below 0x9F; the one-column forms are
// the PC-98's half-width graphic characters.
#include "platform/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {

constexpr uint16_t BLANK = 0x20;
constexpr uint8_t WHITE = 7;
constexpr uint8_t GREEN = 2;
constexpr uint8_t PART_SINGLE = 0;
constexpr uint8_t PART_LEFT = 1;
constexpr uint8_t PART_RIGHT = 2;
constexpr int ESCAPE_CAPACITY = 16;

enum class Escape { None, Started, Bracket };

struct Console {
  ConCell cells[CON_ROWS][CON_COLUMNS];
  int column = 0;  // from 0
  int row = 0;
  bool cursor_shown = true;
  uint8_t attribute = WHITE;    // set by ESC[32m and ESC[0m, used by con_print
  uint8_t text_colour = WHITE;  // set by con_text_colour, used by con_print_colour
  int pending_lead = -1;        // first byte of a two-byte character, still waiting
  Escape escape = Escape::None;
  char parameters[ESCAPE_CAPACITY] = {};
  int parameter_count = 0;
  bool overlong = false;
  int echo_stream = 0;

  Console() {
    for (auto& line : cells)
      for (auto& cell : line) cell = ConCell{BLANK, WHITE, PART_SINGLE};
  }
};

Console con;

// A cell as con_clear leaves it: it shows the graphics.
void blank_cell(ConCell& cell) { cell = ConCell{BLANK, WHITE, PART_SINGLE}; }

// Every cell blank.
void blank_all() {
  for (auto& line : con.cells)
    for (auto& cell : line) blank_cell(cell);
}

// Scrolls the plane up one row; the new bottom row is blank.
void scroll_up() {
  for (int r = 1; r < CON_ROWS; ++r)
    for (int c = 0; c < CON_COLUMNS; ++c) con.cells[r - 1][c] = con.cells[r][c];
  for (auto& cell : con.cells[CON_ROWS - 1]) blank_cell(cell);
}

// Cursor to column 1 of the next row, scrolling below the last row.
void new_line() {
  con.column = 0;
  if (con.row + 1 < CON_ROWS) {
    ++con.row;
  } else {
    scroll_up();
  }
}

// Before a cell is written: the other half of a double-width character
// that it cuts through is blanked.
void release_cell(int row, int column) {
  ConCell& cell = con.cells[row][column];
  if (cell.part == PART_LEFT && column + 1 < CON_COLUMNS) {
    blank_cell(con.cells[row][column + 1]);
  } else if (cell.part == PART_RIGHT && column > 0) {
    blank_cell(con.cells[row][column - 1]);
  }
}

// Puts one character at the cursor and moves past it, wrapping at column 80.
void put_character(uint16_t code, int width, uint8_t colour) {
  if (width == 2 && con.column + 1 >= CON_COLUMNS) new_line();
  const int row = con.row;
  const int column = con.column;
  release_cell(row, column);
  if (width == 2) {
    release_cell(row, column + 1);
    con.cells[row][column] = ConCell{code, colour, PART_LEFT};
    con.cells[row][column + 1] = ConCell{code, colour, PART_RIGHT};
  } else {
    con.cells[row][column] = ConCell{code, colour, PART_SINGLE};
  }
  con.column += width;
  if (con.column >= CON_COLUMNS) new_line();
}

// Carries out a finished ESC[ sequence; those the game does not use are
// swallowed.
void finish_escape(char final_byte) {
  if (con.overlong) return;
  const std::string_view p(con.parameters, static_cast<size_t>(con.parameter_count));
  if (p == ">5" && final_byte == 'l') {
    con.cursor_shown = true;
  } else if (p == ">5" && final_byte == 'h') {
    con.cursor_shown = false;
  } else if (final_byte == 'm' && (p.empty() || p == "0")) {
    con.attribute = WHITE;
  } else if (final_byte == 'm' && p == "32") {
    con.attribute = GREEN;
  } else if (final_byte == 'D' && (p.empty() || p == "1")) {
    if (con.column > 0) --con.column;
  }
}

// Width of a two-byte character on the plane.
int double_byte_width(unsigned char lead, unsigned char trail) {
  if (lead == 0x85 || (lead == 0x86 && trail < 0x9F)) return 1;
  return 2;
}

// A control byte or a printable single byte.
void put_single(unsigned char byte, uint8_t colour) {
  switch (byte) {
    case '\n':
      new_line();
      return;
    case '\r':
      con.column = 0;
      return;
    case 0x07:
      host_beep();
      return;
    case 0x1B:
      con.escape = Escape::Started;
      return;
    case '\t':
      do put_character(BLANK, 1, colour);
      while (con.column % 8 != 0);
      return;
    default:
      break;
  }
  if (byte < 0x20 || byte == 0x7F) return;  // other control bytes print nothing
  put_character(byte, 1, colour);
}

// Feeds one byte to the decoder; con_print_colour text takes the chosen
// colour, all other text the attribute of the escape sequences.
void feed(unsigned char byte, bool in_text_colour) {
  const uint8_t colour = in_text_colour ? con.text_colour : con.attribute;
  if (con.escape == Escape::Started) {
    if (byte == '[') {
      con.escape = Escape::Bracket;
      con.parameter_count = 0;
      con.overlong = false;
      return;
    }
    con.escape = Escape::None;  // a lone ESC is dropped; the byte goes on
  } else if (con.escape == Escape::Bracket) {
    if (byte >= 0x20 && byte <= 0x3F) {
      if (con.parameter_count < ESCAPE_CAPACITY) {
        con.parameters[con.parameter_count++] = static_cast<char>(byte);
      } else {
        con.overlong = true;  // not one of ours: swallowed at its end
      }
      return;
    }
    con.escape = Escape::None;
    if (byte >= 0x40 && byte <= 0x7E) {
      finish_escape(static_cast<char>(byte));
      return;
    }
    // a control byte breaks the sequence off and is taken as itself
  }

  if (con.pending_lead >= 0) {
    const auto lead = static_cast<unsigned char>(con.pending_lead);
    con.pending_lead = -1;
    if (byte >= 0x40 && byte != 0x7F) {
      const auto code = static_cast<uint16_t>(lead << 8 | byte);
      put_character(code, double_byte_width(lead, byte), colour);
      return;
    }
    // no second byte: the lead stands alone and the byte is taken as itself
    put_character(lead, 1, colour);
  }
  if (sjis_is_lead(byte)) {
    con.pending_lead = byte;
    return;
  }
  put_single(byte, colour);
}

// Feeds bytes to the decoder, one by one.
void feed_all(const char* bytes, size_t count, bool in_text_colour) {
  for (size_t i = 0; i < count; ++i) feed(static_cast<unsigned char>(bytes[i]), in_text_colour);
}

// What every printing call does: the plane, and the terminal while echoed.
void output(const char* bytes, size_t count, bool in_text_colour, int terminal_stream) {
  feed_all(bytes, count, in_text_colour);
  if (terminal_stream == 1 || terminal_stream == 2)
    host_terminal(terminal_stream, sjis_to_utf8(std::string_view(bytes, count)));
}

// Formats into a buffer sized by a first pass, then hands the bytes on;
// the text is never used as a format again.
void output_formatted(bool in_text_colour, int terminal_stream, const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed <= 0) return;
  if (static_cast<size_t>(needed) < sizeof small) {
    output(small, static_cast<size_t>(needed), in_text_colour, terminal_stream);
    return;
  }
  std::string large(static_cast<size_t>(needed) + 1, '\0');
  std::vsnprintf(large.data(), large.size(), format, args);
  output(large.data(), static_cast<size_t>(needed), in_text_colour, terminal_stream);
}

// Moves the cursor back over `width` columns, onto the row above at its start.
void step_back(int width) {
  for (int k = 0; k < width; ++k) {
    if (con.column > 0) {
      --con.column;
    } else if (con.row > 0) {
      --con.row;
      con.column = CON_COLUMNS - 1;
    }
  }
}

}  // namespace

void con_clear() {
  blank_all();
  con.column = 0;
  con.row = 0;
}

void con_goto(int x, int y) {
  if (x < 1 || x > CON_COLUMNS || y < 1 || y > CON_ROWS) return;
  con.column = x - 1;
  con.row = y - 1;
}

void con_print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  output_formatted(false, con.echo_stream, format, args);
  va_end(args);
}

void con_print_colour(const char* format, ...) {
  va_list args;
  va_start(args, format);
  output_formatted(true, con.echo_stream, format, args);
  va_end(args);
}

void con_text_colour(int colour) { con.text_colour = static_cast<uint8_t>(colour & 7); }

void con_print_error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  output_formatted(false, 2, format, args);
  va_end(args);
}

void con_write(const char* bytes, size_t count) { output(bytes, count, false, con.echo_stream); }

void con_read_line(char* buffer, int capacity) {
  int length = 0;
  const int room = capacity > 0 ? capacity - 1 : 0;
  int held_back = -1;  // a byte read as a second byte that was none
  for (;;) {
    const int typed = held_back >= 0 ? held_back : key_get();
    held_back = -1;
    if (typed == '\r' || typed == '\n') break;
    if (typed == 8) {
      if (length == 0) continue;
      // Find the start of the last whole character from the front.
      int start = 0;
      int last = 0;
      while (start < length) {
        last = start;
        start += sjis_is_lead(static_cast<unsigned char>(buffer[start])) ? 2 : 1;
      }
      const auto lead = static_cast<unsigned char>(buffer[last]);
      const int width = length - last == 2
                            ? double_byte_width(lead, static_cast<unsigned char>(buffer[last + 1]))
                            : 1;
      length = last;
      step_back(width);
      for (int k = 0; k < width && con.column + k < CON_COLUMNS; ++k) {
        release_cell(con.row, con.column + k);
        blank_cell(con.cells[con.row][con.column + k]);
      }
      continue;
    }
    if (typed < 0x20 || typed == 0x7F || typed > 0xFF) continue;
    if (sjis_is_lead(static_cast<unsigned char>(typed))) {
      const int trail = key_get();
      if (trail < 0x40 || trail == 0x7F || trail > 0xFF) {
        held_back = trail;  // no whole character: the lead is dropped, the byte acts
        continue;
      }
      if (length + 2 > room) continue;
      buffer[length++] = static_cast<char>(typed);
      buffer[length++] = static_cast<char>(trail);
      const char pair[2] = {static_cast<char>(typed), static_cast<char>(trail)};
      feed_all(pair, 2, false);
      continue;
    }
    if (length + 1 > room) continue;
    buffer[length++] = static_cast<char>(typed);
    const char single = static_cast<char>(typed);
    feed_all(&single, 1, false);
  }
  new_line();
  if (capacity > 0) buffer[length] = '\0';
}

void con_set_echo(int stream) { con.echo_stream = stream; }

const ConCell& con_cell(int column, int row) {
  static const ConCell outside{BLANK, WHITE, PART_SINGLE};
  if (column < 1 || column > CON_COLUMNS || row < 1 || row > CON_ROWS) return outside;
  return con.cells[row - 1][column - 1];
}

const ConCell* con_row_cells(int row) {
  if (row < 1) row = 1;
  if (row > CON_ROWS) row = CON_ROWS;
  return con.cells[row - 1];
}

int con_cursor_column() { return con.column + 1; }
int con_cursor_row() { return con.row + 1; }
bool con_cursor_visible() { return con.cursor_shown; }
void con_set_cursor_visible(bool visible) { con.cursor_shown = visible; }

void con_reset() { con = Console{}; }
