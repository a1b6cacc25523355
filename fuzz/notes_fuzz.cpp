// Plays any pair of strings as a melody: the note string and the length
// string, split at the first zero byte of the input. The player must come
// back with the length of the note string, the tone off, and no tone asked
// below 0 Hz or above the highest note of the tables.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/game_state.h"
#include "fuzz_support.h"
#include "platform/hosts/headless/headless.h"
#include "platform/machine.h"
#include "sound/notes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string notes = input.substr(0, split);
  const std::string lengths = split == std::string::npos ? "" : input.substr(split + 1);

  int16_t played = -1;
  headless::Config config;
  const headless::Result r = headless::run(config, [&] {
    game_state_reset();
    played = play_notes(notes.c_str(), lengths.c_str());
    return 0;
  });
  fuzz::expect(r.status == 0, "a melody never ends the run");
  fuzz::expect(played == static_cast<int16_t>(std::strlen(notes.c_str())),
               "the player returns the note string's length");
  fuzz::expect(tone_hz() == 0, "the melody ends with the tone off");
  for (const std::string& line : r.tones) {
    const size_t on = line.find(" on ");
    if (on == std::string::npos) continue;
    const int hz = std::atoi(line.c_str() + on + 4);
    // Octaves far down divide a note to 0 Hz: the machine then sounds its
    // lowest tone.
    fuzz::expect(hz >= 0 && hz <= 2093, "every tone lies between 0 Hz and the sharp of B");
  }
  return 0;
}
