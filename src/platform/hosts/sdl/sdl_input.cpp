// The keyboard and the window's events: SDL keys become PC-98 key codes in
// the key matrix and characters in the typed-key queue.
//
// Held keys follow the physical keys by scancode, so the keypad works with
// NumLock on or off. Printable text comes from SDL's text input (which also
// carries what an input method composes), every other key queues a
// character of its own on the key press, so that "press any key" answers to
// any key and no letter is queued twice.
#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {

// host_poll is called for every key group the game senses; within this time
// the events are not taken in again, so one frame sees one keyboard.
constexpr auto POLL_GAP = std::chrono::microseconds(1000);

// Characters of keys that type no text, as the PC-98 keyboard gives them.
constexpr uint8_t CHAR_BACKSPACE = 0x08;
constexpr uint8_t CHAR_TAB = 0x09;
constexpr uint8_t CHAR_RETURN = 0x0D;
constexpr uint8_t CHAR_ESC = 0x1B;
constexpr uint8_t CHAR_RIGHT = 0x1C;
constexpr uint8_t CHAR_LEFT = 0x1D;
constexpr uint8_t CHAR_UP = 0x1E;
constexpr uint8_t CHAR_DOWN = 0x1F;
constexpr uint8_t CHAR_DELETE = 0x7F;
constexpr uint8_t CHAR_STOP = 0x03;   // the break character of DOS
constexpr uint8_t CHAR_OTHER = 0x00;  // function and editing keys
constexpr int NO_CHAR = -1;

std::array<bool, SDL_NUM_SCANCODES> scancode_down{};
// A key pressed to answer a waiting prompt ("HIT SPACE to START", the
// ranking's question, a dialog) is used up by that answer: it is not sensed
// as held until it is pressed again. The game sets up its round in no time
// here, so without this the SPACE that starts the game would still be held
// at the first frame and open the panic screen.
std::array<bool, SDL_NUM_SCANCODES> answered{};
bool waiting_for_key = false;
std::array<SDL_Scancode, 16> wait_presses{};
size_t wait_press_count = 0;
// Many keyboards send Pause/Break's press and release at once. So that the
// game still sees such a tap at its next frame, a STOP stays held at least
// as long as a finger holds a key. Other keys are sensed as they are, like
// the real key matrix.
constexpr auto STOP_MIN_HOLD = std::chrono::milliseconds(150);
bool stop_release_pending = false;
WaitClock::time_point stop_pressed_at{};
unsigned chars_queued = 0;
WaitClock::time_point last_pump{};
// A keypad digit types text only with NumLock on; its own character waits
// for the next event to see whether text input brings it instead (SDL puts
// the text right after the key press).
int keypad_char = NO_CHAR;

// The machine's key code of a physical key, or -1.
int machine_code(SDL_Scancode scancode) { return bound_key(scancode); }

// True while the physical key is down and not used up by an answer.
bool sensed_down(SDL_Scancode scancode) { return scancode_down[scancode] && !answered[scancode]; }

// True while some physical key bound to this code is down.
bool code_down(int code) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    if (bound_key(static_cast<SDL_Scancode>(sc)) == code &&
        sensed_down(static_cast<SDL_Scancode>(sc)))
      return true;
  }
  return false;
}

void queue_char(uint8_t character) {
  key_queue_char(character);
  ++chars_queued;
}

// The character a key press queues by itself, or NO_CHAR when the key types
// text (that arrives as SDL_TEXTINPUT) or is a modifier.
int keydown_char(const SDL_Keysym& key) {
  switch (key.scancode) {
    case SDL_SCANCODE_ESCAPE:
      return CHAR_ESC;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      return CHAR_RETURN;
    case SDL_SCANCODE_BACKSPACE:
      return CHAR_BACKSPACE;
    case SDL_SCANCODE_TAB:
      return CHAR_TAB;
    case SDL_SCANCODE_DELETE:
      return CHAR_DELETE;
    case SDL_SCANCODE_UP:
      return CHAR_UP;
    case SDL_SCANCODE_DOWN:
      return CHAR_DOWN;
    case SDL_SCANCODE_LEFT:
      return CHAR_LEFT;
    case SDL_SCANCODE_RIGHT:
      return CHAR_RIGHT;
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_F12:
      return CHAR_STOP;
    case SDL_SCANCODE_KP_1:
    case SDL_SCANCODE_KP_2:
    case SDL_SCANCODE_KP_3:
    case SDL_SCANCODE_KP_4:
    case SDL_SCANCODE_KP_5:
    case SDL_SCANCODE_KP_6:
    case SDL_SCANCODE_KP_7:
    case SDL_SCANCODE_KP_8:
    case SDL_SCANCODE_KP_9:
      return '1' + (key.scancode - SDL_SCANCODE_KP_1);
    case SDL_SCANCODE_KP_0:
      return '0';
    case SDL_SCANCODE_KP_PERIOD:
      return '.';
    case SDL_SCANCODE_KP_DIVIDE:
      return '/';
    case SDL_SCANCODE_KP_MULTIPLY:
      return '*';
    case SDL_SCANCODE_KP_MINUS:
      return '-';
    case SDL_SCANCODE_KP_PLUS:
      return '+';
    default:
      break;
  }
  if (key.scancode >= SDL_SCANCODE_LCTRL && key.scancode <= SDL_SCANCODE_RGUI) return NO_CHAR;
  if (key.scancode == SDL_SCANCODE_CAPSLOCK || key.scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
      key.scancode == SDL_SCANCODE_SCROLLLOCK || key.scancode == SDL_SCANCODE_MODE) {
    return NO_CHAR;
  }
  const bool printable = key.sym >= 0x20 && key.sym < 0x7F;
  if (!printable) return CHAR_OTHER;
  // With CTRL (and not ALT, which with CTRL types text on some layouts) a
  // letter gives its control character and no text arrives.
  if ((key.mod & KMOD_CTRL) != 0 && (key.mod & KMOD_ALT) == 0) {
    if (key.sym >= 'a' && key.sym <= 'z') return key.sym & 0x1F;
    return CHAR_OTHER;
  }
  return NO_CHAR;
}

// The keypad keys that type text on some keyboards and states and not on
// others (the digits without NumLock).
bool is_keypad_text(SDL_Scancode scancode) {
  return scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD &&
         scancode != SDL_SCANCODE_KP_ENTER;
}

// A physical key went down (not a repeat): the machine sees it held.
void press(SDL_Scancode scancode) {
  scancode_down[scancode] = true;
  answered[scancode] = false;
  if (waiting_for_key && wait_press_count < wait_presses.size()) {
    wait_presses[wait_press_count++] = scancode;
  }
  const int code = machine_code(scancode);
  if (code < 0) return;
  key_set_held(code, true);
  if (code == KEY_STOP) {
    stop_release_pending = false;
    stop_pressed_at = WaitClock::now();
  }
}

// A physical key came up: released unless another key of the same code is
// still down; a short STOP tap is let go later.
void release(SDL_Scancode scancode) {
  scancode_down[scancode] = false;
  answered[scancode] = false;
  const int code = machine_code(scancode);
  if (code < 0 || code_down(code)) return;
  if (code == KEY_STOP && WaitClock::now() - stop_pressed_at < STOP_MIN_HOLD) {
    stop_release_pending = true;
  } else {
    key_set_held(code, false);
  }
}

// Every key up at once, when the window loses the keyboard.
void release_all() {
  scancode_down.fill(false);
  answered.fill(false);
  stop_release_pending = false;
  for (int code = 0; code < 0x80; ++code) key_set_held(code, false);
}

void handle_key_down(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  if (window_key(event)) return;
  // A held key stays held through the keyboard's repeats; only the
  // characters repeat, as on the real keyboard.
  if (event.repeat == 0) press(key.scancode);
  const int character = keydown_char(key);
  if (character == NO_CHAR) return;
  if (is_keypad_text(key.scancode)) {
    keypad_char = character;
  } else {
    queue_char(static_cast<uint8_t>(character));
  }
}

void handle_text(const char* utf8) {
  if (window_text(utf8)) return;
  const std::string sjis = utf8_to_sjis(utf8);
  for (const char byte : sjis) queue_char(static_cast<uint8_t>(byte));
}

void handle_window(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      release_all();
      window_focus_changed(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      window_focus_changed(true);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      video_mark_damaged();
      break;
    default:
      break;
  }
}

void handle(const SDL_Event& event) {
  // The keypad digit's own character unless text input brought it.
  if (keypad_char != NO_CHAR) {
    if (event.type != SDL_TEXTINPUT) queue_char(static_cast<uint8_t>(keypad_char));
    keypad_char = NO_CHAR;
  }
  switch (event.type) {
    case SDL_QUIT:
      throw SdlExit{0};
    case SDL_KEYDOWN:
      handle_key_down(event.key);
      break;
    case SDL_KEYUP:
      release(event.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT:
      handle_text(event.text.text);
      break;
    case SDL_WINDOWEVENT:
      handle_window(event.window);
      break;
    default:
      break;
  }
}

// The keys pressed during a prompt's wait answered it: they stop being
// sensed until pressed again.
void use_up_answering_keys() {
  for (size_t i = 0; i < wait_press_count; ++i) {
    const SDL_Scancode scancode = wait_presses[i];
    if (!scancode_down[scancode]) continue;
    answered[scancode] = true;
    const int code = machine_code(scancode);
    if (code >= 0 && code != KEY_STOP) key_set_held(code, code_down(code));
  }
  wait_press_count = 0;
}

}  // namespace

void input_open() {
  scancode_down.fill(false);
  answered.fill(false);
  stop_release_pending = false;
  keypad_char = NO_CHAR;
  SDL_StartTextInput();
}

void input_pump() {
  last_pump = WaitClock::now();
  SDL_PumpEvents();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
  if (keypad_char != NO_CHAR) {
    queue_char(static_cast<uint8_t>(keypad_char));
    keypad_char = NO_CHAR;
  }
  if (stop_release_pending && last_pump - stop_pressed_at >= STOP_MIN_HOLD) {
    stop_release_pending = false;
    key_set_held(KEY_STOP, false);
  }
}

unsigned input_chars_queued() { return chars_queued; }

void host_poll() {
  video_mark_changed();
  if (!video_is_open()) return;
  const auto now = WaitClock::now();
  if (now - last_pump < POLL_GAP) return;
  input_pump();
  video_update(now, now);
}

void host_wait_key() {
  video_mark_changed();
  if (!video_is_open()) {
    terminal_wait_key();
    return;
  }
  const unsigned before = chars_queued;
  video_set_playing(false);
  waiting_for_key = true;
  wait_press_count = 0;
  for (;;) {
    input_pump();
    const auto now = WaitClock::now();
    video_update(now, WaitClock::time_point::max());
    if (chars_queued != before) {
      waiting_for_key = false;
      use_up_answering_keys();
      return;
    }
    auto timeout = video_refresh_period();
    const auto due = video_next_due();
    if (due > now && due - now < timeout) timeout = due - now;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms < 1 ? 1 : ms));
  }
}
