// The keyboard and the window's events: SDL's physical keys become PC-98 key
// presses and releases, SDL's text input becomes typed text, and the
// machine's keyboard (platform/keyboard.h) decides the rest.
//
// Keys follow the physical keys by scancode, so the keypad works with
// NumLock on or off; letters and signs type what the player's layout gives.
#include <array>
#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {

// One row ties a physical key to a PC-98 key code. Several rows may share a code, as both SHIFT
// keys do, so a code alone does not tell which physical key is down.
struct KeyBinding {
  SDL_Scancode scancode;
  int code;
};

// The PC-98 key in the place of each key of a modern keyboard. The PC-98's
// STOP key has no place there: Pause/Break is STOP, and F12 for keyboards
// without one. PrintScreen, where COPY stood, is the window's screenshot key.
constexpr KeyBinding BINDINGS[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESC},
    {SDL_SCANCODE_1, 0x01},
    {SDL_SCANCODE_2, 0x02},
    {SDL_SCANCODE_3, 0x03},
    {SDL_SCANCODE_4, 0x04},
    {SDL_SCANCODE_5, 0x05},
    {SDL_SCANCODE_6, 0x06},
    {SDL_SCANCODE_7, 0x07},
    {SDL_SCANCODE_8, 0x08},
    {SDL_SCANCODE_9, 0x09},
    {SDL_SCANCODE_0, 0x0A},
    {SDL_SCANCODE_MINUS, 0x0B},
    {SDL_SCANCODE_EQUALS, 0x0C},
    {SDL_SCANCODE_INTERNATIONAL3, 0x0D},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, KEY_RETURN},
    {SDL_SCANCODE_RETURN2, KEY_RETURN},
    {SDL_SCANCODE_KP_ENTER, KEY_RETURN},
    {SDL_SCANCODE_A, 0x1D},
    {SDL_SCANCODE_S, 0x1E},
    {SDL_SCANCODE_D, 0x1F},
    {SDL_SCANCODE_F, 0x20},
    {SDL_SCANCODE_G, 0x21},
    {SDL_SCANCODE_H, 0x22},
    {SDL_SCANCODE_J, 0x23},
    {SDL_SCANCODE_K, 0x24},
    {SDL_SCANCODE_L, 0x25},
    {SDL_SCANCODE_SEMICOLON, 0x26},
    {SDL_SCANCODE_APOSTROPHE, 0x27},
    {SDL_SCANCODE_BACKSLASH, 0x28},
    {SDL_SCANCODE_NONUSHASH, 0x28},
    {SDL_SCANCODE_GRAVE, 0x0D},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x33},
    {SDL_SCANCODE_Z, 0x29},
    {SDL_SCANCODE_X, 0x2A},
    {SDL_SCANCODE_C, 0x2B},
    {SDL_SCANCODE_V, 0x2C},
    {SDL_SCANCODE_B, 0x2D},
    {SDL_SCANCODE_N, 0x2E},
    {SDL_SCANCODE_M, 0x2F},
    {SDL_SCANCODE_COMMA, 0x30},
    {SDL_SCANCODE_PERIOD, 0x31},
    {SDL_SCANCODE_SLASH, 0x32},
    {SDL_SCANCODE_INTERNATIONAL1, 0x33},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_INTERNATIONAL4, KEY_XFER},
    {SDL_SCANCODE_PAGEUP, KEY_ROLL_UP},
    {SDL_SCANCODE_PAGEDOWN, KEY_ROLL_DOWN},
    {SDL_SCANCODE_INSERT, KEY_INSERT},
    {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_HOME, KEY_HOME},
    {SDL_SCANCODE_END, KEY_HELP},
    {SDL_SCANCODE_KP_MINUS, KEY_PAD_MINUS},
    {SDL_SCANCODE_KP_DIVIDE, KEY_PAD_DIVIDE},
    {SDL_SCANCODE_KP_7, KEY_PAD7},
    {SDL_SCANCODE_KP_8, KEY_PAD8},
    {SDL_SCANCODE_KP_9, KEY_PAD9},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_PAD_MULTIPLY},
    {SDL_SCANCODE_KP_4, KEY_PAD4},
    {SDL_SCANCODE_KP_5, KEY_PAD5},
    {SDL_SCANCODE_KP_6, KEY_PAD6},
    {SDL_SCANCODE_KP_PLUS, KEY_PAD_PLUS},
    {SDL_SCANCODE_KP_1, KEY_PAD1},
    {SDL_SCANCODE_KP_2, KEY_PAD2},
    {SDL_SCANCODE_KP_3, KEY_PAD3},
    {SDL_SCANCODE_KP_EQUALS, KEY_PAD_EQUALS},
    {SDL_SCANCODE_KP_0, KEY_PAD0},
    {SDL_SCANCODE_KP_COMMA, KEY_PAD_COMMA},
    {SDL_SCANCODE_KP_PERIOD, KEY_PAD_PERIOD},
    {SDL_SCANCODE_INTERNATIONAL5, KEY_NFER},
    {SDL_SCANCODE_PAUSE, KEY_STOP},
    {SDL_SCANCODE_F12, KEY_STOP},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F1 + 1},
    {SDL_SCANCODE_F3, KEY_F1 + 2},
    {SDL_SCANCODE_F4, KEY_F1 + 3},
    {SDL_SCANCODE_F5, KEY_F1 + 4},
    {SDL_SCANCODE_F6, KEY_F1 + 5},
    {SDL_SCANCODE_F7, KEY_F1 + 6},
    {SDL_SCANCODE_F8, KEY_F1 + 7},
    {SDL_SCANCODE_F9, KEY_F1 + 8},
    {SDL_SCANCODE_F10, KEY_F1 + 9},
    {SDL_SCANCODE_LSHIFT, KEY_SHIFT},
    {SDL_SCANCODE_RSHIFT, KEY_SHIFT},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPS},
    {SDL_SCANCODE_LALT, KEY_GRPH},
    {SDL_SCANCODE_RALT, KEY_GRPH},
    {SDL_SCANCODE_LCTRL, KEY_CTRL},
    {SDL_SCANCODE_RCTRL, KEY_CTRL},
};

// Which physical keys are down, by scancode and not by PC-98 code, so that two keys standing for
// one PC-98 key are tracked apart. Keys the window takes for itself are not entered here.
std::array<bool, SDL_NUM_SCANCODES> scancode_down{};

// Keys that were already down when the window gained the focus: no finger
// went down in the game's window, so they do nothing, not even held, until
// they come up and are pressed again. An ESC that closed another window does
// not quit at the title.
std::array<bool, SDL_NUM_SCANCODES> held_into_window{};

int keys_seen_down() {
  int count = 0;
  for (const bool down : scancode_down) count += down ? 1 : 0;
  return count;
}

// The keys SDL already counts as down at the focus-in (it reports the
// modifiers held then as presses), and those the system says are down.
void focus_gained() {
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int scancode = 0; scancode < count && scancode < SDL_NUM_SCANCODES; ++scancode) {
    if (state[scancode] != 0 && !scancode_down[scancode]) held_into_window[scancode] = true;
  }
  held_keys_focus_gained();
}

void handle_key_down(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  if (event.repeat == 0 && !scancode_down[key.scancode] && !held_into_window[key.scancode] &&
      held_keys_explain_press(keys_seen_down())) {
    held_into_window[key.scancode] = true;
  }
  if (held_into_window[key.scancode]) return;
  if (window_key(event)) return;
  const int code = input_key_code(key.scancode);
  if (code < 0) return;
  if (event.repeat != 0) {
    key_repeat(code);
  } else if (!scancode_down[key.scancode]) {
    // Both SHIFT keys, both RETURN keys, Pause and F12 and the keys bound in
    // kadrix.ini may hold one PC-98 key, with a gamepad's button: the
    // keyboard counts them.
    scancode_down[key.scancode] = true;
    key_holder_down(KeySource::Keyboard, key.scancode, code);
  }
}

void handle_key_up(const SDL_KeyboardEvent& event) {
  const SDL_Scancode scancode = event.keysym.scancode;
  held_into_window[scancode] = false;
  if (!scancode_down[scancode]) return;
  scancode_down[scancode] = false;
  key_holder_up(KeySource::Keyboard, scancode);
}

void handle_window(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      scancode_down.fill(false);
      held_into_window.fill(false);
      held_keys_focus_lost();
      gamepad_forget_held();
      key_release_all();
      window_focus_changed(false);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focus_gained();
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
  // Pad events are used up here, including those of pads that are not open.
  if (gamepad_event(event)) return;
  switch (event.type) {
    case SDL_QUIT:
      // The exception unwinds out of the game to sdl_host_run, which catches it, closes the
      // devices and returns 0 as the status.
      throw SdlExit{0};
    case SDL_KEYDOWN:
      handle_key_down(event.key);
      break;
    case SDL_KEYUP:
      handle_key_up(event.key);
      break;
    case SDL_TEXTINPUT:
      // SDL delivers text as UTF-8, while the keyboard takes Shift-JIS.
      if (!window_text(event.text.text)) key_text(utf8_to_sjis(event.text.text));
      break;
    case SDL_WINDOWEVENT:
      handle_window(event.window);
      break;
    default:
      break;
  }
}

}  // namespace

// A binding from the settings wins over the table, and only KEY_AS_LAID_OUT falls through to it. A
// negative result means the key does nothing in the game.
int input_key_code(SDL_Scancode scancode) {
  if (const int bound = bound_key(scancode); bound != KEY_AS_LAID_OUT) return bound;
  for (const KeyBinding& binding : BINDINGS) {
    if (binding.scancode == scancode) return binding.code;
  }
  return -1;
}

void input_open() {
  scancode_down.fill(false);
  held_into_window.fill(false);
  SDL_StartTextInput();
  gamepad_open();
}

void input_pump() {
  virtual_gamepad_pump();
  SDL_PumpEvents();
  held_keys_pump();
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) handle(event);
}

// Returns once a key is queued, keeping the window drawn and its events handled meanwhile.
void host_wait_key() {
  video_mark_changed();
  video_set_playing(false);
  if (!video_is_open()) {
    terminal_wait_key();
    return;
  }
  for (;;) {
    input_pump();
    const auto now = WaitClock::now();
    video_update(now, WaitClock::time_point::max());
    // Tested after the update, so the picture has had its turn even when a key is already waiting.
    if (key_queued() != 0) return;
    auto timeout = video_refresh_period();
    const auto due = video_next_due();
    // Sleeps for one refresh at most, or less if a picture is due sooner: with a 16 ms period and
    // a picture due in 5 ms, the wait is 5 ms.
    if (due > now && due - now < timeout) timeout = due - now;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    // The null event leaves whatever arrives in the queue for the next input_pump. A remainder
    // under 1 ms is cut to 0 by the cast, and is raised to 1 so that the loop does not spin.
    SDL_WaitEventTimeout(nullptr, static_cast<int>(ms < 1 ? 1 : ms));
  }
}
