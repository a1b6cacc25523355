// The key matrix, the typed-character queue and the rules between them.
#include "platform/keyboard.h"

#include <array>

#include "platform/machine.h"
#include "platform/recording/journal.h"

namespace {

constexpr size_t CODES = KEY_CODE_COUNT;
constexpr size_t GROUPS = CODES / 8;

// The keys' states beyond "down or up", a bit a key in each group's byte, so
// that sensing a group takes a few operations.
struct Group {
  uint8_t down = 0;             // the finger is on it
  uint8_t unsensed = 0;         // pressed, and the game has not sensed it yet
  uint8_t release_pending = 0;  // up, but still shown held (unsensed, or STOP's hold)
  uint8_t stale = 0;            // held over a flush: types nothing until pressed again
  uint8_t used_up = 0;          // answered a question: not sensed until pressed again
};

std::array<Group, GROUPS> groups{};
std::array<uint32_t, CODES> presses{};  // counts each key's presses, to tell one from the next
int64_t stop_pressed_at = 0;

Group& group_of(int code) { return groups[static_cast<size_t>(code) / 8]; }
uint8_t bit_of(int code) { return static_cast<uint8_t>(1u << (code % 8)); }
bool is(uint8_t Group::*flag, int code) { return (group_of(code).*flag & bit_of(code)) != 0; }
void set(uint8_t Group::*flag, int code, bool on) {
  uint8_t& bits = group_of(code).*flag;
  bits =
      on ? static_cast<uint8_t>(bits | bit_of(code)) : static_cast<uint8_t>(bits & ~bit_of(code));
}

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
// Taps last until sensed, as in recordings made before they ended at a
// flush (key_keep_taps).
bool keep_taps = false;

bool valid(int code) { return code >= 0 && code < static_cast<int>(CODES); }

// The physical keys down now and the PC-98 key each holds.
struct Holder {
  bool on = false;
  KeySource source = KeySource::Keyboard;
  int physical = 0;
  int code = 0;
};
std::array<Holder, KEY_HOLDERS> holders{};

// The holder of that physical key, or (`on` false) a free place; nullptr
// when there is none.
Holder* holder_of(KeySource source, int physical, bool on = true) {
  for (Holder& held : holders) {
    if (!on && !held.on) return &held;
    if (on && held.on && held.source == source && held.physical == physical) return &held;
  }
  return nullptr;
}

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
  if (letter != 0 && is(&Group::down, KEY_CTRL) && !is(&Group::down, KEY_GRPH))
    return letter & 0x1F;
  return key_char(code);
}

// A press or an auto-repeat types the key's character.
void type_key(int code) {
  const int character = typed_now(code);
  text_owner = -1;
  next_text = TextRule::Keep;
  if (character >= 0) {
    queue_char(static_cast<uint8_t>(character), code, presses[static_cast<size_t>(code)]);
    // With CTRL no text follows on most hosts; where one does, it is not the
    // control character's.
    next_text = letter_of(code) != 0 ? TextRule::DropAll : TextRule::DropOneByte;
  } else if (character == KEY_TYPES_TEXT) {
    text_owner = code;
  }
}

bool stop_hold_over() { return machine_ms() - stop_pressed_at >= STOP_MIN_HOLD_MS; }

// The taps the game has not sensed are forgotten: a key that is up stops
// showing held, but for STOP's minimum hold.
void drop_taps() {
  if (keep_taps) return;
  for (size_t i = 0; i < GROUPS; ++i) {
    Group& g = groups[i];
    g.unsensed = static_cast<uint8_t>(g.unsensed & g.down);
    const uint8_t stop = i == KEY_STOP / 8 && !stop_hold_over() ? bit_of(KEY_STOP) : 0;
    g.release_pending = static_cast<uint8_t>(g.release_pending & stop);
  }
}

// What the game senses of a group's keys (the bits in `wanted`). A tap
// sensed now stays held until the machine's time moves on, so that every
// sense of its frame sees it (the frame senses a group once a direction).
uint8_t sense(int group, uint8_t wanted) {
  Group& g = groups[static_cast<size_t>(group)];
  const uint8_t held = static_cast<uint8_t>(((g.down & ~g.used_up) | g.release_pending) & wanted);
  g.unsensed = static_cast<uint8_t>(g.unsensed & ~wanted);
  return held;
}

}  // namespace

void key_time_passed() {
  // The taps the game has sensed go up; STOP once its hold is over too.
  for (size_t i = 0; i < GROUPS; ++i) {
    Group& g = groups[i];
    const uint8_t stop = i == KEY_STOP / 8 && !stop_hold_over() ? bit_of(KEY_STOP) : 0;
    g.release_pending = static_cast<uint8_t>(g.release_pending & (g.unsensed | stop));
  }
}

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
  draining = false;
  const uint8_t bits = sense(group, 0xFF);
  journal_sensed(group, bits);
  return bits;
}

bool key_held(int code) { return (key_sense(code / 8) & (1 << (code % 8))) != 0; }

uint8_t shift_state() {
  draining = false;
  const uint8_t bits = sense(KEY_SHIFT / 8, bit_of(KEY_SHIFT)) != 0 ? 0x01 : 0x00;
  journal_shift(bits);
  return bits;
}

int key_get() {
  while (queue_count == 0) machine_wait_for_key();
  const Typed typed = queue[queue_head];
  queue_head = (queue_head + 1) % KEY_QUEUE_SIZE;
  --queue_count;
  if (!draining && valid(typed.code) && presses[static_cast<size_t>(typed.code)] == typed.press) {
    if (is(&Group::down, typed.code)) {
      set(&Group::used_up, typed.code, true);
      set(&Group::unsensed, typed.code, false);
    } else if (!keep_taps && is(&Group::unsensed, typed.code)) {
      // A tap that answered is no tap of play.
      set(&Group::unsensed, typed.code, false);
      set(&Group::release_pending, typed.code, typed.code == KEY_STOP && !stop_hold_over());
    }
  }
  draining = false;
  journal_got(typed.character);
  return typed.character;
}

int key_hit() {
  draining = queue_count != 0;
  // An empty queue is the game flushing the typed keys: the keys held now
  // type nothing more until pressed again, and the taps it has not sensed
  // are over.
  if (queue_count == 0) {
    for (Group& g : groups) g.stale = static_cast<uint8_t>(g.stale | g.down);
    drop_taps();
  }
  const int result = queue_count != 0 ? 1 : 0;
  journal_hit(result);
  return result;
}

void key_press(int code) {
  if (!valid(code)) return;
  set(&Group::down, code, true);
  set(&Group::unsensed, code, true);
  set(&Group::release_pending, code, false);
  set(&Group::stale, code, false);
  set(&Group::used_up, code, false);
  ++presses[static_cast<size_t>(code)];
  if (code == KEY_STOP) stop_pressed_at = machine_ms();
  type_key(code);
  journal_key(JournalKey::Down, code);
}

void key_repeat(int code) {
  if (!valid(code)) return;
  const size_t queued_before = queue_count;
  const int owner_before = text_owner;
  if (!is(&Group::down, code) || is(&Group::stale, code)) {
    // A key held since before the flush, or held into the window: its
    // repeats and their text type nothing.
    text_owner = -1;
    next_text = TextRule::DropAll;
  } else {
    type_key(code);
  }
  // Most repeats change nothing a replay could see (the key types nothing
  // now, or the queue is full): the journal keeps only those that do.
  if (queue_count != queued_before || text_owner != owner_before) {
    journal_key(JournalKey::Repeat, code);
  }
}

void key_release(int code) {
  if (!valid(code)) return;
  if (!is(&Group::down, code)) return;
  set(&Group::down, code, false);
  set(&Group::stale, code, false);
  // A key that answered a question was never held for the game.
  set(&Group::release_pending, code,
      !is(&Group::used_up, code) &&
          (is(&Group::unsensed, code) || (code == KEY_STOP && !stop_hold_over())));
  set(&Group::used_up, code, false);
  if (text_owner == code) text_owner = -1;
  journal_key(JournalKey::Up, code);
}

void key_taps_over() { drop_taps(); }

void key_keep_taps(bool keep) { keep_taps = keep; }

bool key_keeps_taps() { return keep_taps; }

void key_release_all() {
  holders.fill(Holder{});
  for (int code = 0; code < static_cast<int>(CODES); ++code) key_release(code);
}

void key_holder_down(KeySource source, int physical, int code) {
  if (!valid(code)) return;
  if (Holder* held = holder_of(source, physical)) {
    key_repeat(held->code);
    return;
  }
  const bool held_already = key_holder_holds(code);
  if (Holder* free = holder_of(source, -1, false)) *free = {true, source, physical, code};
  if (held_already) {
    key_repeat(code);
  } else {
    key_press(code);
  }
}

void key_holder_up(KeySource source, int physical) {
  Holder* held = holder_of(source, physical);
  if (held == nullptr) return;
  const int code = held->code;
  *held = Holder{};
  if (!key_holder_holds(code)) key_release(code);
}

void key_holders_release(KeySource source) {
  for (Holder& held : holders) {
    if (held.on && held.source == source) key_holder_up(source, held.physical);
  }
}

bool key_holder_holds(int code) {
  for (const Holder& held : holders) {
    if (held.on && held.code == code) return true;
  }
  return false;
}

size_t key_text_room(std::string_view sjis) {
  const int owner = text_owner;
  text_owner = -1;
  next_text = TextRule::Keep;
  const uint32_t press = owner >= 0 ? presses[static_cast<size_t>(owner)] : 0;
  size_t taken = 0;
  while (taken < sjis.size() && queue_char(static_cast<uint8_t>(sjis[taken]), owner, press)) {
    ++taken;
  }
  // The journal keeps what the queue took; text it had no room for at all
  // is kept too where it took the next text away from its key, which the
  // replay's text then does as well.
  journal_text(taken != 0 || owner < 0 ? sjis.substr(0, taken) : sjis);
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

bool key_is_down(int code) { return valid(code) && is(&Group::down, code); }

void key_reset() {
  groups.fill(Group{});
  holders.fill(Holder{});
  presses.fill(0);
  stop_pressed_at = 0;
  queue_head = 0;
  queue_count = 0;
  next_text = TextRule::Keep;
  text_owner = -1;
  draining = false;
  keep_taps = false;
}
