// The keyboard on the page: the keys the page reports become PC-98 key codes
// in the key matrix and characters in the typed-key queue.
//
// The page tells keys apart by a slot of its own (Enter and the keypad's
// Enter both are RETURN, both Shifts are SHIFT, Pause and End both STOP) and
// says what each press types; the rules below are the desktop's: a key that
// answered a waiting prompt is not sensed again until pressed again, and a
// STOP tap is held long enough for the game to see it.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/hosts/web/web_parts.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {

constexpr int SLOTS = 32;
// Browsers send some Pause presses and releases at once; a STOP stays held
// at least as long as a finger holds a key, so the next frame sees it.
constexpr double STOP_MIN_HOLD_MS = 150.0;

struct Slot {
  int code = -1;
  bool down = false;
  bool answered = false;
};

std::array<Slot, SLOTS> slots{};
bool answering = false;
std::array<int, 16> answer_presses{};
size_t answer_press_count = 0;
bool stop_release_pending = false;
double stop_pressed_at = 0.0;
unsigned chars_queued = 0;

bool valid(int slot) { return slot >= 0 && slot < SLOTS; }

// True while some key of this code is down and not used up by an answer.
bool code_down(int code) {
  for (const Slot& s : slots) {
    if (s.code == code && s.down && !s.answered) return true;
  }
  return false;
}

void queue_char(uint8_t character) {
  key_queue_char(character);
  ++chars_queued;
}

// The UTF-8 bytes of one code point.
std::string utf8_of(int cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void web_key_down(int slot, int code, int character, int repeat) {
  // A held key stays held through the keyboard's repeats; only the
  // characters repeat, as on the real keyboard.
  if (valid(slot) && repeat == 0) {
    Slot& s = slots[static_cast<size_t>(slot)];
    s.code = code;
    s.down = true;
    s.answered = false;
    if (answering && answer_press_count < answer_presses.size()) {
      answer_presses[answer_press_count++] = slot;
    }
    if (code >= 0) {
      key_set_held(code, true);
      if (code == KEY_STOP) {
        stop_release_pending = false;
        stop_pressed_at = emscripten_get_now();
      }
    }
  }
  if (character >= 0) queue_char(static_cast<uint8_t>(character));
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_key_up(int slot) {
  if (!valid(slot)) return;
  Slot& s = slots[static_cast<size_t>(slot)];
  s.down = false;
  s.answered = false;
  const int code = s.code;
  if (code < 0 || code_down(code)) return;
  if (code == KEY_STOP && emscripten_get_now() - stop_pressed_at < STOP_MIN_HOLD_MS) {
    stop_release_pending = true;
  } else {
    key_set_held(code, false);
  }
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_text(int code_point) {
  if (code_point < 0x20 || code_point > 0x10FFFF) return;
  for (const char byte : utf8_to_sjis(utf8_of(code_point))) queue_char(static_cast<uint8_t>(byte));
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_keys_lost() {
  for (Slot& s : slots) {
    if (s.code >= 0) key_set_held(s.code, false);
    s.down = false;
    s.answered = false;
  }
  stop_release_pending = false;
}

unsigned input_chars_queued() { return chars_queued; }

void input_begin_answer() {
  answering = true;
  answer_press_count = 0;
}

// The keys pressed while a prompt waited answered it: they stop being
// sensed until pressed again.
void input_end_answer() {
  answering = false;
  for (size_t i = 0; i < answer_press_count; ++i) {
    Slot& s = slots[static_cast<size_t>(answer_presses[i])];
    if (!s.down) continue;
    s.answered = true;
    if (s.code >= 0 && s.code != KEY_STOP) key_set_held(s.code, code_down(s.code));
  }
  answer_press_count = 0;
}

void input_tick() {
  if (stop_release_pending && emscripten_get_now() - stop_pressed_at >= STOP_MIN_HOLD_MS) {
    stop_release_pending = false;
    key_set_held(KEY_STOP, code_down(KEY_STOP));
  }
}
