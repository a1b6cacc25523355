#include "files/text_file.h"

#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/sjis.h"

namespace {

constexpr char CTRL_Z = 0x1A;

// The separators of the readers: blank, tab, line ends, form feeds; a NUL byte
// ends a word too, so that no word stored is cut short or empty.
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '\0';
}

void skip_separators(TextScanner& in) {
  while (in.pos < in.length && is_separator(in.text[in.pos])) ++in.pos;
}

}  // namespace

int read_text_file(const char* name, char* buffer, int capacity) {
  std::FILE* file = std::fopen(name, "rb");
  if (file == nullptr) return -1;
  const std::size_t count = std::fread(buffer, 1, static_cast<std::size_t>(capacity), file);
  // A directory opens but cannot be read: it counts as a file that is not there.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) return -1;
  int length = static_cast<int>(count);
  for (int i = 0; i < length; ++i) {
    if (buffer[i] == CTRL_Z) {
      length = i;
      break;
    }
  }
  return length;
}

bool scan_word(TextScanner& in, char* field, int capacity) {
  skip_separators(in);
  if (in.pos >= in.length) return false;
  int stored = 0;
  while (in.pos < in.length && !is_separator(in.text[in.pos])) {
    if (stored < capacity - 1) field[stored++] = in.text[in.pos];
    ++in.pos;
  }
  field[stored] = '\0';
  return true;
}

bool scan_number(TextScanner& in, int16_t* value) {
  skip_separators(in);
  if (in.pos >= in.length) return false;
  bool negative = false;
  if (in.text[in.pos] == '+' || in.text[in.pos] == '-') {
    negative = in.text[in.pos] == '-';
    ++in.pos;
  }
  if (in.pos >= in.length || in.text[in.pos] < '0' || in.text[in.pos] > '9') return false;
  // The sum is kept modulo 65536, as a 16-bit int would hold it.
  uint16_t sum = 0;
  while (in.pos < in.length && in.text[in.pos] >= '0' && in.text[in.pos] <= '9') {
    sum = static_cast<uint16_t>(sum * 10u + static_cast<unsigned>(in.text[in.pos] - '0'));
    ++in.pos;
  }
  if (negative) sum = static_cast<uint16_t>(0u - sum);
  *value = static_cast<int16_t>(sum);
  return true;
}

int16_t replace_file(const char* name, const char* bytes, int length) {
  char temporary[64];
  const int needed = std::snprintf(temporary, sizeof temporary, "%s.tmp", name);
  if (needed < 0 || needed >= static_cast<int>(sizeof temporary)) return 0;
  std::FILE* file = std::fopen(temporary, "wb");
  if (file == nullptr) return 0;
  bool written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), file) ==
                 static_cast<std::size_t>(length);
  written = std::fclose(file) == 0 && written;
  if (written && std::rename(temporary, name) == 0) return 1;
  std::remove(temporary);
  return 0;
}

void report_cannot_write(const char* name) {
  static const std::string pattern = utf8_to_sjis("%s が開けません.\n");
  con_print_error(pattern.c_str(), name);
}
