// Feeds any bytes to the headless runner's script parser. A script it takes
// must hold events in time order with a key for every press and release and
// bytes for every typed text; one it refuses must say on which line, and that
// line must be in the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"

namespace {

bool known_key(int code) {
  constexpr int KEYS[] = {KEY_ESC,  KEY_SPACE, KEY_RETURN, KEY_UP,   KEY_DOWN, KEY_LEFT, KEY_RIGHT,
                          KEY_PAD8, KEY_PAD4,  KEY_PAD6,   KEY_PAD2, KEY_STOP, KEY_SHIFT};
  for (const int key : KEYS) {
    if (key == code) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;

  recording::Script script;
  std::string error;
  if (!recording::parse_script(text, script, error)) {
    fuzz::expect(error.rfind("line ", 0) == 0, "a refusal names its line");
    const int line = std::atoi(error.c_str() + 5);
    fuzz::expect(line >= 1 && line <= lines, "the refused line is in the text");
    fuzz::expect(script.events.empty(), "a refused script leaves no events");
    return 0;
  }
  fuzz::expect(static_cast<int>(script.events.size()) <= lines, "at most an event a line");
  int64_t last_ms = 0;
  for (const recording::Event& event : script.events) {
    fuzz::expect(event.ms >= last_ms, "events in time order");
    last_ms = event.ms;
    if (event.verb == recording::Event::Verb::Type) {
      fuzz::expect(!event.bytes.empty() && event.keys.empty(), "a typed text has bytes");
    } else {
      fuzz::expect(!event.keys.empty() && event.bytes.empty(), "a press names keys");
      for (const int key : event.keys) fuzz::expect(known_key(key), "only known keys");
    }
  }
  return 0;
}
