// The key matrix, the typed-character queue and the rules between them.
#include "platform/keyboard.h"

#include <array>

#include "platform/machine.h"

namespace {

constexpr size_t CODES = KEY_CODE_COUNT;

// One key's state beyond "down or up".
struct Key {
  bool down = false;             // the finger is on it
  bool unsensed = false;         // pressed, and the game has not sensed it yet
  bool release_pending = false;  // up, but still shown held (unsensed, or STOP's hold)
  bool stale = false;            // held over a flush: types nothing until pressed again
  bool used_up = false;          // answered a question: not sensed until pressed again
  uint32_t press = 0;            // counts the presses, to tell one press from the next
};

std::array<Key, CODES> keys{};
int64_t stop_pressed_at = 0;

// A typed character, with the key press that typed it (code -1: none).
struct Typed {
  uint8_t character;
  int8_t code;
  uint32_t press;
};

std::array<Typed, KEY_QUEUE_SIZE> queue{};
size_t queue_head = 0;
size_t queue_count = 0;

// What the next text report belongs to. A key that typed its own character
// takes a one-byte text that comes with it; a repeat that types nothing
// takes all its text; a layout key owns the text that follows its press.
enum class TextRule { Keep, DropOneByte, DropAll };
TextRule next_text = TextRule::Keep;
int text_owner = -1;

// The last call of the game was a key_hit that found a character: the
// key_get that follows drains the queue and answers nothing.
bool draining = false;

bool valid(int code) { return code >= 0 && code < static_cast<int>(CODES); }

// The letter of a letter key, for CTRL's control characters; 0 for others.
char letter_of(int code) {
  constexpr std::string_view ROW_Q = "qwertyuiop";
  constexpr std::string_view ROW_A = "asdfghjkl";
  constexpr std::string_view ROW_Z = "zxcvbnm";
  if (code >= 0x10 && code < 0x10 + static_cast<int>(ROW_Q.size())) return ROW_Q[code - 0x10];
  if (code >= 0x1D && code < 0x1D + static_cast<int>(ROW_A.size())) return ROW_A[code - 0x1D];
  if (code >= 0x29 && code < 0x29 + static_cast<int>(ROW_Z.size())) return ROW_Z[code - 0x29];
  return 0;
}

bool queue_char(uint8_t character, int code, uint32_t press) {
  if (queue_count == KEY_QUEUE_SIZE) return false;
  queue[(queue_head + queue_count) % KEY_QUEUE_SIZE] = {character, static_cast<int8_t>(code),
                                                        press};
  ++queue_count;
  return true;
}

// The character a key types now, with CTRL's control characters; or one of
// KEY_TYPES_TEXT, KEY_TYPES_NOTHING.
int typed_now(int code) {
  const char letter = letter_of(code);
  // With GRPH (Alt) as well, CTRL types text on some layouts (AltGr).
  if (letter != 0 && keys[KEY_CTRL].down && !keys[KEY_GRPH].down) return letter & 0x1F;
  return key_char(code);
}

// A press or an auto-repeat types the key's character.
void type_key(int code) {
  Key& key = keys[static_cast<size_t>(code)];
  const int character = typed_now(code);
  text_owner = -1;
  next_text = TextRule::Keep;
  if (character >= 0) {
    queue_char(static_cast<uint8_t>(character), code, key.press);
    // With CTRL no text follows on most hosts; where one does, it is not the
    // control character's.
    next_text = letter_of(code) != 0 ? TextRule::DropAll : TextRule::DropOneByte;
  } else if (character == KEY_TYPES_TEXT) {
    text_owner = code;
  }
}

bool stop_hold_over() { return machine_ms() - stop_pressed_at >= STOP_MIN_HOLD_MS; }

// What the game senses of one key, and the sensing it counts as.
bool sense(int code) {
  Key& key = keys[static_cast<size_t>(code)];
  if (key.release_pending && !key.unsensed && code == KEY_STOP && stop_hold_over()) {
    key.release_pending = false;
  }
  const bool held = (key.down && !key.used_up) || key.release_pending;
  key.unsensed = false;
  if (code != KEY_STOP) key.release_pending = false;
  return held;
}

}  // namespace

int key_char(int code) {
  switch (code) {
    case KEY_ESC:
      return CHAR_ESC;
    case KEY_BACKSPACE:
      return CHAR_BACKSPACE;
    case KEY_TAB:
      return 0x09;
    case KEY_RETURN:
      return CHAR_RETURN;
    case KEY_SPACE:
      return CHAR_SPACE;
    case KEY_DELETE:
      return 0x7F;
    case KEY_UP:
      return 0x1E;
    case KEY_DOWN:
      return 0x1F;
    case KEY_LEFT:
      return 0x1D;
    case KEY_RIGHT:
      return 0x1C;
    case KEY_STOP:
      return CHAR_STOP;
    case KEY_SHIFT:
    case KEY_CAPS:
    case KEY_KANA:
    case KEY_GRPH:
    case KEY_CTRL:
      return KEY_TYPES_NOTHING;
    default:
      break;
  }
  // The keypad types its own signs, with NumLock or without.
  constexpr std::string_view KEYPAD = "-/789*456+123=0,.";
  if (code >= KEY_PAD_MINUS && code <= KEY_PAD_PERIOD) return KEYPAD[code - KEY_PAD_MINUS];
  // Letters, digits and signs follow the player's layout: their text comes
  // from the host.
  if (code > KEY_ESC && code < KEY_SPACE) return KEY_TYPES_TEXT;
  // Function and editing keys type a character of no meaning, so that
  // "press any key" answers to them.
  if (valid(code)) return 0x00;
  return KEY_TYPES_NOTHING;
}

uint8_t key_sense(int group) {
  if (group < 0 || group >= static_cast<int>(CODES / 8)) return 0;
  uint8_t bits = 0;
  for (int b = 0; b < 8; ++b) {
    if (sense(group * 8 + b)) bits = static_cast<uint8_t>(bits | (1u << b));
  }
  draining = false;
  return bits;
}

uint8_t shift_state() {
  draining = false;
  return sense(KEY_SHIFT) ? 0x01 : 0x00;
}

int key_get() {
  while (queue_count == 0) machine_wait_for_key();
  const Typed typed = queue[queue_head];
  queue_head = (queue_head + 1) % KEY_QUEUE_SIZE;
  --queue_count;
  if (!draining && valid(typed.code)) {
    Key& key = keys[static_cast<size_t>(typed.code)];
    if (key.down && key.press == typed.press) {
      key.used_up = true;
      key.unsensed = false;
    }
  }
  draining = false;
  return typed.character;
}

int key_hit() {
  draining = queue_count != 0;
  // An empty queue is the game flushing the typed keys: the keys held now
  // type nothing more until pressed again.
  if (queue_count == 0) {
    for (Key& key : keys) key.stale = key.stale || key.down;
  }
  return queue_count != 0 ? 1 : 0;
}

void key_press(int code) {
  if (!valid(code)) return;
  Key& key = keys[static_cast<size_t>(code)];
  key.down = true;
  key.unsensed = true;
  key.release_pending = false;
  key.stale = false;
  key.used_up = false;
  ++key.press;
  if (code == KEY_STOP) stop_pressed_at = machine_ms();
  type_key(code);
}

void key_repeat(int code) {
  if (!valid(code)) return;
  const Key& key = keys[static_cast<size_t>(code)];
  if (!key.down || key.stale) {
    // A key held since before the flush, or held into the window: its
    // repeats and their text type nothing.
    text_owner = -1;
    next_text = TextRule::DropAll;
    return;
  }
  type_key(code);
}

void key_release(int code) {
  if (!valid(code)) return;
  Key& key = keys[static_cast<size_t>(code)];
  if (!key.down) return;
  key.down = false;
  key.stale = false;
  // A key that answered a question was never held for the game.
  key.release_pending = !key.used_up && (key.unsensed || (code == KEY_STOP && !stop_hold_over()));
  key.used_up = false;
  if (text_owner == code) text_owner = -1;
}

void key_release_all() {
  for (int code = 0; code < static_cast<int>(CODES); ++code) key_release(code);
}

size_t key_text_room(std::string_view sjis) {
  const int owner = text_owner;
  text_owner = -1;
  next_text = TextRule::Keep;
  const uint32_t press = owner >= 0 ? keys[static_cast<size_t>(owner)].press : 0;
  size_t taken = 0;
  while (taken < sjis.size() && queue_char(static_cast<uint8_t>(sjis[taken]), owner, press)) {
    ++taken;
  }
  return taken;
}

void key_text(std::string_view sjis) {
  const TextRule rule = next_text;
  if (rule == TextRule::DropAll || (rule == TextRule::DropOneByte && sjis.size() == 1)) {
    next_text = TextRule::Keep;
    text_owner = -1;
    return;
  }
  key_text_room(sjis);
}

size_t key_queued() { return queue_count; }

bool key_is_down(int code) { return valid(code) && keys[static_cast<size_t>(code)].down; }

void key_reset() {
  keys.fill(Key{});
  stop_pressed_at = 0;
  queue_head = 0;
  queue_count = 0;
  next_text = TextRule::Keep;
  text_owner = -1;
  draining = false;
}
