// Feeds any bytes to the console the way the game prints: raw writes cut at
// any point (so escape sequences and double-byte characters arrive split),
// formatted prints, cursor moves, colours, clears, and typed lines read with
// echo and editing. Whatever arrives, the console must stay sound.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/console.h"
#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"

namespace {

void play(FuzzedDataProvider& data) {
  while (data.remaining_bytes() > 0) {
    switch (data.ConsumeIntegralInRange(0, 7)) {
      case 0:
      case 1:
      case 2: {
        const std::string bytes = data.ConsumeRandomLengthString(64);
        con_write(bytes.data(), bytes.size());
        break;
      }
      case 3: {
        // The text goes in as an argument, never as the format.
        const std::string bytes = data.ConsumeRandomLengthString(64);
        if (data.ConsumeBool()) {
          con_print("%s", bytes.c_str());
        } else {
          con_print_colour("%s", bytes.c_str());
        }
        break;
      }
      case 4:
        con_goto(data.ConsumeIntegralInRange(-2, CON_COLUMNS + 2),
                 data.ConsumeIntegralInRange(-2, CON_ROWS + 2));
        break;
      case 5:
        con_text_colour(data.ConsumeIntegral<int>());
        break;
      case 6: {
        // A typed line, backspaces and broken double-byte characters
        // among it, ended by RETURN so that the read returns.
        std::string typed = data.ConsumeRandomLengthString(48);
        typed += '\r';
        while (key_hit()) key_get();
        key_text(typed);
        char line[34];
        con_read_line(line, data.ConsumeIntegralInRange(0, static_cast<int>(sizeof line)));
        break;
      }
      default:
        if (data.ConsumeIntegralInRange(0, 15) == 0) con_clear();
        break;
    }
    fuzz::expect_sound_cells();
  }
  fuzz::expect_sound_console();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  headless::Config config;
  const headless::Result r = headless::run(config, [&] {
    play(data);
    return 0;
  });
  fuzz::expect(r.status == 0, "the console never ends the run");
  return 0;
}
