// The keyboard on the page: the page reports the player's keys by their
// PC-98 key codes and the text they type; the machine's keyboard
// (platform/keyboard.h) decides the rest, as for every host.
#include <emscripten.h>

#include <string>

#include "platform/hosts/web/web_parts.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {

// The UTF-8 bytes of one code point.
std::string utf8_of(int cp) {
  std::string out;
  const auto put = [&out](int byte) { out += static_cast<char>(byte); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | cp >> 6);
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | cp >> 12);
    put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | cp >> 18);
    put(0x80 | (cp >> 12 & 0x3F));
    put(0x80 | (cp >> 6 & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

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
  key_text(utf8_to_sjis(utf8_of(code_point)));
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_keys_lost() { key_release_all(); }
