// Reading the screens: a few pixels, the palette, the console's cells.
#include "screens.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "field.h"
#include "platform/console.h"

namespace bot {

namespace {

// The field's black shows this at a death or a clear.
constexpr int FLASH_COLOUR = 15;
// The ranking: its question, where it stands, and the rows of the table.
constexpr std::string_view QUESTION = "REPLAY=SPACE";
constexpr int QUESTION_COLUMN = 29;
constexpr int FIRST_ENTRY_ROW = 10;
constexpr int OUT_OF_RANK_ROW = 21;
constexpr int ENTRIES = 10;
// The bar under the new entry's row: the console's rows are 16 pixels high.
constexpr int BAR_X = 152;

// True when the console shows `text` from column `column` of `row`.
bool console_shows(int row, int column, std::string_view text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const int c = column + static_cast<int>(k);
    if (c > CON_COLUMNS) return false;
    if (con_cell(c, row).code != static_cast<unsigned char>(text[k])) return false;
  }
  return true;
}

bool console_row_has(int row, std::string_view text) {
  for (int column = 1; column + static_cast<int>(text.size()) - 1 <= CON_COLUMNS; ++column) {
    if (console_shows(row, column, text)) return true;
  }
  return false;
}

// The console row as plain text; characters outside ASCII read '?'.
std::string console_row(int row) {
  std::string text;
  for (int column = 1; column <= CON_COLUMNS; ++column) {
    const uint16_t code = con_cell(column, row).code;
    text += code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '?';
  }
  return text;
}

// A decimal number, perhaps negative: levels below 1 and scores past the
// 16-bit range read so.
bool is_number(const std::string& word) {
  const size_t first = !word.empty() && word[0] == '-' ? 1 : 0;
  if (first == word.size()) return false;
  for (size_t k = first; k < word.size(); ++k) {
    if (word[k] < '0' || word[k] > '9') return false;
  }
  return true;
}

}  // namespace

bool play_screen() {
  const int top = pixel(0, 50);
  const int bottom = pixel(GFX_WIDTH - 1, GFX_HEIGHT - 1);
  if (top == COLOR_EDGE && bottom == COLOR_EDGE) return true;
  // A fill that leaked out of the field leaves the outer rectangle claimed
  // until the next round; the frame inside it is drawn again.
  return top == COLOR_CLAIMED && bottom == COLOR_CLAIMED && pixel(10, 58) == COLOR_EDGE &&
         pixel(GFX_WIDTH - 9, GFX_HEIGHT - 9) == COLOR_EDGE;
}

bool flashing() { return gfx_palette_colour(0) == FLASH_COLOUR; }

bool tallying() { return pixel(NODE_X0, NODE_Y0) == COLOR_TALLY; }

bool frame_claimed() { return pixel(NODE_X0 - 4, GFX_HEIGHT / 2) == COLOR_CLAIMED; }

bool ranking_shown() {
  return console_shows(22, QUESTION_COLUMN, QUESTION) ||
         console_shows(23, QUESTION_COLUMN, QUESTION);
}

bool name_asked() {
  for (int row = 1; row <= 8; ++row) {
    if (console_row_has(row, "0123456789")) return true;
  }
  return false;
}

bool ranking_result(int& score, int& level) {
  int row = OUT_OF_RANK_ROW;
  for (int place = 0; place < ENTRIES; ++place) {
    if (pixel(BAR_X, (FIRST_ENTRY_ROW - 1 + place) * 16) == COLOR_TALLY)
      row = FIRST_ENTRY_ROW + place;
  }
  // Score, level and date are the row's last three words.
  std::string words[3];
  int found = 0;
  const std::string text = console_row(row);
  size_t end = text.find_last_not_of(' ');
  while (found < 3 && end != std::string::npos) {
    const size_t start = text.find_last_of(' ', end);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    words[found++] = text.substr(from, end - from + 1);
    if (start == std::string::npos) break;
    end = text.find_last_not_of(' ', start);
  }
  if (found < 3 || !is_number(words[1]) || !is_number(words[2])) return false;
  level = std::atoi(words[1].c_str());
  score = std::atoi(words[2].c_str());
  return true;
}

}  // namespace bot
