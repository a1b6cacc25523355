// The panic screen: SPACE during play hides the game behind "PANIC.TXT" (or a
// bare DOS prompt) until any key brings it back.
#include <cstdio>

#include "files/files.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "shell/game_state.h"
#include "shell/shell.h"

namespace {

constexpr const char* PANIC_FILE = "PANIC.TXT";

void put_byte(int byte) {
  const char c = static_cast<char>(byte);
  con_write(&c, 1);
}

// Copies the panic text to the console byte by byte, read as DOS reads a text
// file: CR LF comes as one line break, a Ctrl-Z ends the text. Like the
// game's copy loop, the read that finds the end is written too, as 0xFF.
// False when the file cannot be opened.
bool copy_panic_text() {
  std::FILE* file = std::fopen(PANIC_FILE, "rb");
  if (file == nullptr) return false;
  int c = std::getc(file);
  // A directory of that name opens but cannot be read: no panic text.
  if (c == EOF && std::ferror(file) != 0) {
    std::fclose(file);
    return false;
  }
  while (c != EOF && c != 0x1A) {
    if (c == '\r') {
      const int next = std::getc(file);
      if (next == '\n') {
        c = next;
      } else {
        put_byte(c);
        c = next;
        continue;
      }
    }
    put_byte(c);
    c = std::getc(file);
  }
  put_byte(0xFF);
  std::fclose(file);
  return true;
}

}  // namespace

void panic_screen() {
  blank_palette();
  con_clear();
  if (!copy_panic_text()) con_print("\nA:\\> ");
  // With STOP held the text stays up and the next frame of play ends the game.
  if ((key_sense(12) & 0x01) != 0) return;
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
