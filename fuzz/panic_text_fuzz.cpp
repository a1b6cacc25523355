// Feeds any bytes to the panic screen as the player's PANIC.TXT: the text is
// read as DOS reads a text file and copied to the console byte by byte. With
// STOP held the text stays up and the console must be sound; answered with a
// key, the screen goes and the game's picture comes back.
#include <cstddef>
#include <cstdint>

#include "base/game_state.h"
#include "files/files.h"
#include "fuzz_support.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"

namespace {

// Shows the panic screen once under `script`; the run's status.
int show_panic(const char* script) {
  headless::Config config;
  std::string error;
  fuzz::expect(recording::parse_script(script, config.script, error), "the script parses");
  const headless::Result r = headless::run(config, [] {
    game_state_reset();
    fuzz::expect(gfx_open() == 0, "the surface opens");
    panic_screen();
    return 0;
  });
  return r.status;
}

bool palette_shows_itself() {
  for (int i = 1; i <= 15; ++i) {
    if (gfx_palette_colour(i) != i) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ScratchDir scratch;
  fuzz::write_file("PANIC.TXT", data, size);

  fuzz::expect(show_panic("0 down STOP") == 0, "the panic screen returns with STOP held");
  fuzz::expect_sound_console();

  fuzz::expect(show_panic("1 type x") == 0, "the panic screen returns on a key");
  fuzz::expect(palette_shows_itself(), "the palette comes back");
  fuzz::expect(con_cursor_column() == 1 && con_cursor_row() == 1, "the console is cleared");
  fuzz::expect(headless::console_text() == std::string(CON_ROWS, '\n'), "the console is blank");
  return 0;
}
