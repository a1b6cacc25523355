#include "files/text_file.h"

#include <string>

#include "base/texts.h"
#include "platform/console.h"
#include "platform/sjis.h"

namespace {

constexpr int CTRL_Z = 0x1A;

// The next byte of the text, not taken; FILE_END at a Ctrl-Z too, which the
// DOS readers took for the end of a text file.
int peek(FileReader& in) {
  const int c = file_peek_byte(&in);
  return c == CTRL_Z ? FILE_END : c;
}

// The separators of the readers: blank, tab, line ends, form feeds; a NUL byte
// ends a word too, so that no word stored is cut short or empty.
bool is_separator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void skip_separators(FileReader& in) {
  while (is_separator(peek(in))) file_read_byte(&in);
}

}  // namespace

bool scan_word(FileReader& in, char* field, int capacity) {
  skip_separators(in);
  if (peek(in) == FILE_END) return false;
  int stored = 0;
  for (int c = peek(in); c != FILE_END && !is_separator(c); c = peek(in)) {
    if (stored < capacity - 1) field[stored++] = static_cast<char>(c);
    file_read_byte(&in);
  }
  field[stored] = '\0';
  return true;
}

bool scan_number(FileReader& in, int16_t* value) {
  skip_separators(in);
  bool negative = false;
  if (peek(in) == '+' || peek(in) == '-') negative = file_read_byte(&in) == '-';
  if (!is_digit(peek(in))) return false;
  // The sum is kept modulo 65536, as a 16-bit int would hold it.
  uint16_t sum = 0;
  for (int c = peek(in); is_digit(c); c = peek(in)) {
    sum = static_cast<uint16_t>(sum * 10u + static_cast<unsigned>(c - '0'));
    file_read_byte(&in);
  }
  if (negative) sum = static_cast<uint16_t>(0u - sum);
  *value = static_cast<int16_t>(sum);
  return true;
}

void report_cannot_write(const char* name) {
  static const std::string japanese = utf8_to_sjis("%s が開けません.\n");
  // Within the cells of the Japanese line, whatever the name.
  static const std::string english = "Cannot open %s.\n";
  con_print_error((texts_in_english() ? english : japanese).c_str(), name);
}
