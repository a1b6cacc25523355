// Gamepads: SDL's game controllers play like the keyboard. The D-pad and
// the left stick are the cursor keys, A is RETURN, B is ESC, X is SHIFT
// (fast mode), Y is SPACE (the panic screen) and Back is STOP; kadrix.ini
// may give the game keys other buttons, and the right stick or none.
//
// A button or a stick direction is a physical key like any other: it goes
// down and up through the keyboard's holders (platform/keyboard.h), so the
// machine's rules hold for it (a press types its key's character, a tap is
// sensed once, a key held through a question types nothing more, and where
// a key of the keyboard or another pad already holds the same PC-98 key the
// press is a repeat and the release waits for the last one up).
//
// Pads may come and go while the game runs; a pad pulled out lets go of
// every key it held.
#include <array>
#include <cstdlib>

#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/keyboard.h"

namespace {

constexpr int MOST_PADS = 8;
// The stick is a direction once pushed past half way, and stays one until
// it comes back within three eighths: a stick held near the line does not
// flicker between moving and standing.
constexpr int STICK_PRESS = 16384;
constexpr int STICK_RELEASE = 12288;

struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  // The PC-98 key each button holds down, or -1.
  std::array<int16_t, SDL_CONTROLLER_BUTTON_MAX> held{};
  // The stick's direction on each axis: -1, 0 or 1.
  int stick_x = 0;
  int stick_y = 0;
};

std::array<Pad, MOST_PADS> pads;
bool started = false;

Pad* pad_of(SDL_JoystickID id) {
  for (Pad& pad : pads) {
    if (pad.controller != nullptr && pad.id == id) return &pad;
  }
  return nullptr;
}

// A button's or a stick direction's number among the physical keys of the
// gamepads (platform/keyboard.h): 64 to a pad.
int physical_key(const Pad& pad, int button) {
  return static_cast<int>(&pad - pads.data()) * 64 + button;
}
int stick_physical_key(const Pad& pad, bool vertical, int direction) {
  return physical_key(pad,
                      SDL_CONTROLLER_BUTTON_MAX + (vertical ? 2 : 0) + (direction > 0 ? 1 : 0));
}

void button_down(Pad& pad, int button) {
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX || pad.held[button] >= 0) return;
  const int code = pad_button_key(button);
  if (code < 0) return;
  pad.held[button] = static_cast<int16_t>(code);
  key_holder_down(KeySource::Gamepad, physical_key(pad, button), code);
}

void button_up(Pad& pad, int button) {
  if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX || pad.held[button] < 0) return;
  pad.held[button] = -1;
  key_holder_up(KeySource::Gamepad, physical_key(pad, button));
}

int stick_key(bool vertical, int direction) {
  if (vertical) return direction < 0 ? KEY_UP : KEY_DOWN;
  return direction < 0 ? KEY_LEFT : KEY_RIGHT;
}

// One axis of the stick moved to `value` (-32768 to 32767; up and left are
// negative): its direction changes only past the thresholds.
void stick_moved(const Pad& pad, int* direction, bool vertical, int value) {
  int next = *direction;
  if (next != 0 && value * next < STICK_RELEASE) next = 0;
  if (next == 0 && std::abs(value) >= STICK_PRESS) next = value < 0 ? -1 : 1;
  if (next == *direction) return;
  const int before = *direction;
  *direction = next;
  if (before != 0) key_holder_up(KeySource::Gamepad, stick_physical_key(pad, vertical, before));
  if (next != 0) {
    key_holder_down(KeySource::Gamepad, stick_physical_key(pad, vertical, next),
                    stick_key(vertical, next));
  }
}

void axis_moved(Pad& pad, int axis, int value) {
  const PadStick stick = desktop_settings().stick;
  if (stick == PadStick::Off) return;
  const bool left = stick == PadStick::Left;
  if (axis == (left ? SDL_CONTROLLER_AXIS_LEFTX : SDL_CONTROLLER_AXIS_RIGHTX)) {
    stick_moved(pad, &pad.stick_x, false, value);
  } else if (axis == (left ? SDL_CONTROLLER_AXIS_LEFTY : SDL_CONTROLLER_AXIS_RIGHTY)) {
    stick_moved(pad, &pad.stick_y, true, value);
  }
}

// Lets go of every key the pad holds.
void release_pad(Pad& pad) {
  for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) button_up(pad, button);
  stick_moved(pad, &pad.stick_x, false, 0);
  stick_moved(pad, &pad.stick_y, true, 0);
}

void plugged_in(int device_index) {
  if (!SDL_IsGameController(device_index)) return;
  if (pad_of(SDL_JoystickGetDeviceInstanceID(device_index)) != nullptr) return;
  for (Pad& pad : pads) {
    if (pad.controller != nullptr) continue;
    pad = Pad{};
    pad.held.fill(-1);
    pad.controller = SDL_GameControllerOpen(device_index);
    if (pad.controller == nullptr) return;
    pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad.controller));
    return;
  }
}

void pulled_out(SDL_JoystickID id) {
  Pad* pad = pad_of(id);
  if (pad == nullptr) return;
  release_pad(*pad);
  SDL_GameControllerClose(pad->controller);
  *pad = Pad{};
}

}  // namespace

void gamepad_open() {
  for (Pad& pad : pads) pad = Pad{};
  // Pads already plugged in come as events of their own, like new ones.
  started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (started) virtual_gamepad_open();
}

void gamepad_close() {
  for (Pad& pad : pads) {
    if (pad.controller != nullptr) SDL_GameControllerClose(pad.controller);
    pad = Pad{};
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started = false;
}

bool gamepad_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      plugged_in(event.cdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      pulled_out(event.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Pad* pad = pad_of(event.cbutton.which)) {
        if (event.type == SDL_CONTROLLERBUTTONDOWN) {
          button_down(*pad, event.cbutton.button);
        } else {
          button_up(*pad, event.cbutton.button);
        }
      }
      return true;
    case SDL_CONTROLLERAXISMOTION:
      if (Pad* pad = pad_of(event.caxis.which))
        axis_moved(*pad, event.caxis.axis, event.caxis.value);
      return true;
    default:
      return false;
  }
}

void gamepad_forget_held() {
  for (Pad& pad : pads) {
    pad.held.fill(-1);
    pad.stick_x = 0;
    pad.stick_y = 0;
  }
}
