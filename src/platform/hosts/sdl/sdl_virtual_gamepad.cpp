// The test gamepad: a pad that exists only in SDL (its virtual joystick),
// worked through a file, so that a test plays the game with a gamepad the
// way a player does, through SDL's own controller events.
//
//   KADRIX_VIRTUAL_GAMEPAD=pad.txt kadrix Bob &
//   echo attach >>pad.txt; echo 'press a' >>pad.txt; echo 'release a' >>pad.txt
//
// Each line the file gains is one thing done to the pad: "attach" plugs it
// in, "detach" pulls it out, "press BUTTON" and "release BUTTON" work a
// button, "axis AXIS VALUE" moves a stick or a trigger (buttons and axes by
// SDL's names: a, b, back, dpup, leftx, lefty), one line each time the game
// takes in events. A line the pad cannot do is said on the terminal. Without the variable nothing
// here runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"

namespace {

int file = -1;
off_t read_up_to = 0;
std::string partial;
SDL_Joystick* joystick = nullptr;

void say(const std::string& line, const char* what) {
  host_terminal(2, "KADRIX: test gamepad: \"" + line + "\": " + what + "\n");
}

void attach() {
  if (joystick != nullptr) return;
  SDL_VirtualJoystickDesc pad{};
  pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  pad.naxes = SDL_CONTROLLER_AXIS_MAX;
  pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  pad.name = "KADRIX test gamepad";
  const int device = SDL_JoystickAttachVirtualEx(&pad);
  if (device >= 0) joystick = SDL_JoystickOpen(device);
}

void detach() {
  if (joystick == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  SDL_JoystickClose(joystick);
  joystick = nullptr;
  for (int device = 0; device < SDL_NumJoysticks(); ++device) {
    if (SDL_JoystickGetDeviceInstanceID(device) == id) SDL_JoystickDetachVirtual(device);
  }
}

void carry_out(const std::string& line) {
  const size_t blank = line.find(' ');
  const std::string verb = line.substr(0, blank);
  const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
  if (verb == "attach") {
    attach();
    if (joystick == nullptr) say(line, SDL_GetError());
    return;
  }
  if (verb == "detach") {
    detach();
    return;
  }
  if (joystick == nullptr) {
    say(line, "no test gamepad is attached");
    return;
  }
  if (verb == "press" || verb == "release") {
    const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(rest.c_str());
    if (button == SDL_CONTROLLER_BUTTON_INVALID) {
      say(line, "no such button");
    } else {
      SDL_JoystickSetVirtualButton(joystick, button, verb == "press" ? 1 : 0);
    }
    return;
  }
  if (verb == "axis") {
    const size_t space = rest.find(' ');
    const std::string name = rest.substr(0, space);
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
    const long value =
        space == std::string::npos ? 0 : std::strtol(rest.c_str() + space, nullptr, 10);
    if (axis == SDL_CONTROLLER_AXIS_INVALID || space == std::string::npos) {
      say(line, "not \"axis AXIS VALUE\"");
    } else {
      SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value));
    }
    return;
  }
  say(line, "not attach, detach, press, release or axis");
}

}  // namespace

void virtual_gamepad_open() {
  const char* path = std::getenv("KADRIX_VIRTUAL_GAMEPAD");
  if (path == nullptr || *path == '\0') return;
  file = open(path, O_RDONLY | O_CLOEXEC);
  if (file < 0) host_terminal(2, std::string("KADRIX: test gamepad: cannot read ") + path + "\n");
  read_up_to = 0;
}

void virtual_gamepad_pump() {
  if (file < 0) return;
  char bytes[256];
  for (;;) {
    const ssize_t n = pread(file, bytes, sizeof bytes, read_up_to);
    if (n <= 0) break;
    read_up_to += n;
    partial.append(bytes, static_cast<size_t>(n));
  }
  // One line a look: SDL sees the pad only between looks, so a press and
  // its release carried out at once would never reach the game.
  const size_t end = partial.find('\n');
  if (end == std::string::npos) return;
  const std::string line = partial.substr(0, end);
  partial.erase(0, end + 1);
  if (!line.empty()) carry_out(line);
}
