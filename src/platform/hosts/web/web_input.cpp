// The keyboard on the page: the page reports the player's keys by their
// PC-98 key codes and the text they type; the machine's keyboard
// (platform/keyboard.h) decides the rest, as for every host.
#include <emscripten.h>

#include <string>

#include "platform/hosts/web/web_parts.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_key_down(int physical, int code, int repeat) {
  if (repeat != 0) {
    key_repeat(code);
  } else {
    key_holder_down(KeySource::Keyboard, physical, code);
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_key_up(int physical) {
  key_holder_up(KeySource::Keyboard, physical);
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_text(int code_point) {
  if (code_point < 0x20 || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point < 0xE000)) {
    return;
  }
  std::string utf8;
  utf8_append(utf8, static_cast<uint32_t>(code_point));
  key_text(utf8_to_sjis(utf8));
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_keys_lost() { key_release_all(); }
