// The panic screen: SPACE during play hides the game behind "PANIC.TXT" (or a
// bare DOS prompt) until any key brings it back.
#include "base/game_state.h"
#include "base/helpers.h"
#include "files/files.h"
#include "platform/console.h"
#include "platform/file.h"
#include "platform/keyboard.h"

namespace {

constexpr const char* PANIC_FILE = "PANIC.TXT";
constexpr int CTRL_Z = 0x1A;
// A screen holds 25 rows of 80 cells, two bytes a cell at most, and a line
// end a row; no more of the panic text is read, so that a text of any length
// hides the game at once.
constexpr int PANIC_TEXT_LIMIT = CON_ROWS * (2 * CON_COLUMNS + 2);

void put_byte(int byte) {
  const char c = static_cast<char>(byte);
  con_write(&c, 1);
}

// The panic text's next byte, or FILE_END past the most a screen shows.
int next_byte(FileReader& in, int& taken) {
  if (taken >= PANIC_TEXT_LIMIT) return FILE_END;
  ++taken;
  return file_read_byte(&in);
}

// Copies the panic text to the console byte by byte, read as DOS reads a text
// file: CR LF comes as one line break, a Ctrl-Z ends the text. Like the
// game's copy loop, the read that finds the end is written too, as 0xFF.
// False when the file cannot be read.
bool copy_panic_text() {
  FileReader in;
  if (file_open_read(&in, PANIC_FILE) != FILE_OPENED) return false;
  int taken = 0;
  int c = next_byte(in, taken);
  if (c == FILE_END && file_read_failed(&in)) {
    file_close(&in);
    return false;
  }
  while (c != FILE_END && c != CTRL_Z) {
    if (c == '\r') {
      const int next = next_byte(in, taken);
      if (next == '\n') {
        c = next;
      } else {
        put_byte(c);
        c = next;
        continue;
      }
    }
    put_byte(c);
    c = next_byte(in, taken);
  }
  put_byte(0xFF);
  file_close(&in);
  return true;
}

}  // namespace

void panic_screen() {
  blank_palette();
  con_clear();
  if (!copy_panic_text()) con_print("\nA:\\> ");
  // With STOP held the text stays up and the next frame of play ends the game.
  if (key_held(KEY_STOP)) return;
  // The SPACE that opened the screen goes with the rest of the typed keys.
  flush_keys();
  // Back onto the 0xFF after the text, or onto the blank after the prompt.
  con_print("\x1b[1D");
  con_print("\x1b[>5l");
  key_get();
  con_print("\x1b[>5h\x1b[0m");
  con_clear();
  restore_palette();
}
