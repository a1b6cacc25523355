// Feeds any bytes to the suspend file's reader as the file's text, through
// the reader's buffer as a file would come. The name read must stay inside
// its ten bytes, and nothing beyond the four fields of the game state may
// change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/game_state.h"
#include "files/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  game_state_reset();
  std::memcpy(game.player_name, "Someone", 8);
  GameState before = game;
  FileReader in;
  file_read_memory(&in, reinterpret_cast<const char*>(data), size);
  parse_suspend(in);

  if (std::strlen(game.player_name) > 10) std::abort();
  // Every other byte of the name buffer and every other variable as it was.
  std::memset(game.player_name, 0, sizeof game.player_name);
  std::memset(before.player_name, 0, sizeof before.player_name);
  before.score = game.score;
  before.lives = game.lives;
  before.level = game.level;
  if (std::memcmp(&before, &game, sizeof game) != 0) std::abort();
  return 0;
}
