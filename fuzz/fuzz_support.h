// What the fuzzers share: a scratch directory for the game's files, a check
// that stops the fuzzer with a reason, and what must hold of the console
// whatever was printed on it.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console.h"
#include "platform/hosts/headless/headless.h"
#include "platform/sjis.h"

namespace fuzz {

// A broken expectation is a crash for the fuzzer: it keeps the input.
inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz expectation broken: %s\n", what);
  std::abort();
}

// While it lives, a directory of its own under /tmp is the current one, so
// that the game's files (PANIC.TXT, KADRIX.SCR, KADRIX.DAT) go there; the
// fuzzer's own paths are taken from the directory it was started in.
class ScratchDir {
 public:
  ScratchDir() {
    static char path[] = "/tmp/kadrix-fuzz-XXXXXX";
    static const bool made = mkdtemp(path) != nullptr;
    expect(made, "a scratch directory can be made");
    expect(getcwd(home_, sizeof home_) != nullptr, "the current directory is known");
    expect(chdir(path) == 0, "the scratch directory can be entered");
  }
  ~ScratchDir() { expect(chdir(home_) == 0, "the fuzzer's directory can be entered again"); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

 private:
  char home_[4096];
};

// Writes `size` bytes to the file `name` in the current directory.
inline void write_file(const char* name, const void* bytes, size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  expect(file != nullptr, "a scratch file can be written");
  expect(std::fwrite(bytes, 1, size, file) == size, "the scratch file takes every byte");
  expect(std::fclose(file) == 0, "the scratch file closes");
}

// The console's cells as any output must leave them: the cursor on the
// screen, every double-width character whole, colours 0 to 7.
inline void expect_sound_cells() {
  expect(con_cursor_column() >= 1 && con_cursor_column() <= CON_COLUMNS, "cursor column");
  expect(con_cursor_row() >= 1 && con_cursor_row() <= CON_ROWS, "cursor row");
  for (int row = 1; row <= CON_ROWS; ++row) {
    for (int column = 1; column <= CON_COLUMNS; ++column) {
      const ConCell& cell = con_cell(column, row);
      expect(cell.colour <= 7, "cell colour 0 to 7");
      expect(cell.part <= 2, "cell part");
      if (cell.part == 1) {
        const ConCell& right = con_cell(column + 1, row);
        expect(column < CON_COLUMNS && right.part == 2 && right.code == cell.code,
               "a left half has its right half");
      } else if (cell.part == 2) {
        const ConCell& left = con_cell(column - 1, row);
        expect(column > 1 && left.part == 1 && left.code == cell.code,
               "a right half has its left half");
      }
      if (cell.code > 0xFF) {
        const unsigned lead = cell.code >> 8;
        const unsigned trail = cell.code & 0xFF;
        expect(sjis_is_lead(static_cast<unsigned char>(lead)) && trail >= 0x40 && trail != 0x7F,
               "a double-byte cell holds a lead and a second byte");
      } else {
        expect(cell.part == 0, "a single byte takes one column");
      }
    }
  }
}

// The cells as above, and a text of the console that turns into valid UTF-8
// of 25 lines.
inline void expect_sound_console() {
  expect_sound_cells();
  const std::string text = headless::console_text();
  expect(is_valid_utf8(text), "the console's text is UTF-8");
  int lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  expect(lines == CON_ROWS, "the console's text has 25 lines");
}

}  // namespace fuzz
