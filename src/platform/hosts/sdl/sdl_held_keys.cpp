// The keys already down as the window gains the focus. SDL does not tell
// them from presses: it reports some of them (the modifiers) at the focus-in,
// and every other key held into the window arrives as a fresh press with its
// first auto-repeat. On X11 the server knows which keys are down: the ones
// down at the focus-in are remembered until they come up, and a press while
// none but those and the keys the window saw go down are held is one of
// them. Elsewhere only what SDL itself knows at the focus-in counts.
#include <SDL.h>
#include <SDL_syswm.h>

#include <bitset>

#include "platform/hosts/sdl/sdl_parts.h"

#ifdef KADRIX_X11
#include <X11/Xlib.h>
#endif

namespace {

#ifdef KADRIX_X11
using Keymap = std::bitset<256>;
Keymap held_at_focus;  // X key codes down at the focus-in and not up since

Display* x_display() {
  SDL_Window* window = SDL_GetKeyboardFocus();
  if (window == nullptr) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  return info.info.x11.display;
}

bool keys_down(Keymap& keys) {
  Display* display = x_display();
  if (display == nullptr) return false;
  char bits[32];
  XQueryKeymap(display, bits);
  keys.reset();
  for (int code = 0; code < 256; ++code) {
    if ((bits[code / 8] & (1 << (code % 8))) != 0) keys.set(static_cast<size_t>(code));
  }
  return true;
}
#endif

}  // namespace

void held_keys_focus_gained() {
#ifdef KADRIX_X11
  if (!keys_down(held_at_focus)) held_at_focus.reset();
#endif
}

void held_keys_focus_lost() {
#ifdef KADRIX_X11
  held_at_focus.reset();
#endif
}

void held_keys_pump() {
#ifdef KADRIX_X11
  if (held_at_focus.none()) return;
  Keymap now;
  if (keys_down(now)) {
    held_at_focus &= now;
  } else {
    held_at_focus.reset();
  }
#endif
}

bool held_keys_explain_press(int keys_seen_down) {
#ifdef KADRIX_X11
  if (held_at_focus.none()) return false;
  Keymap now;
  if (!keys_down(now)) return false;
  held_at_focus &= now;
  if (held_at_focus.none()) return false;
  // A press of its own is a key down now that was not down at the focus-in
  // and that the window has not reported yet.
  const size_t fresh = (now & ~held_at_focus).count();
  return fresh <= static_cast<size_t>(keys_seen_down);
#else
  (void)keys_seen_down;
  return false;
#endif
}
