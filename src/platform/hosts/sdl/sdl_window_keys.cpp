// The keys that belong to the window, not to the game: full screen
// (Alt+Enter, F11), the window's size (Ctrl and + or -), the 4:3 picture
// (F10), the volume (F7 down, F8 up), mute (M while the game plays, Ctrl+M
// anywhere), the recording of the game so far (F9) and the screenshot
// (PrintScreen, where the PC-98 had COPY). The keyboard code asks here
// first; a key taken here never reaches the machine.
//
// M is a letter, and where the game waits for a key (the name prompt, the
// title, the ranking, a dialog, the panic screen) it is the game's: a name
// may hold an M, and any key answers those questions. In play the game reads
// no letters, so there M mutes; Ctrl+M mutes everywhere. A player who binds
// M to a game key keeps Ctrl+M.
#include <algorithm>

#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/recording/journal.h"

namespace {

// SDL sends the text of a key right after its press, modifiers or not (the
// "+" of Ctrl and +, the "m" of M): after a key the window took, that text
// is the window's too.
bool text_is_windows = false;

bool is_plus(const SDL_Keysym& key) {
  return key.sym == SDLK_PLUS || key.sym == SDLK_EQUALS || key.sym == SDLK_KP_PLUS;
}

bool is_minus(const SDL_Keysym& key) { return key.sym == SDLK_MINUS || key.sym == SDLK_KP_MINUS; }

void set_volume(int volume, bool muted) {
  DesktopSettings& settings = desktop_settings();
  settings.volume = std::clamp(volume, 0, VOLUME_STEPS);
  settings.muted = muted;
  audio_set_volume(settings.volume, settings.muted);
  settings_save();
}

// Whether the key press belongs to the window, and if so what it does.
bool take_key(const SDL_KeyboardEvent& event) {
  const SDL_Keysym& key = event.keysym;
  const bool ctrl = (key.mod & KMOD_CTRL) != 0;
  const bool alt = (key.mod & KMOD_ALT) != 0;
  const bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  const bool first = event.repeat == 0;
  const DesktopSettings& settings = desktop_settings();
  if ((alt && enter) || key.scancode == SDL_SCANCODE_F11) {
    if (first) video_toggle_fullscreen();
    return true;
  }
  if (ctrl && !alt && (is_plus(key) || is_minus(key))) {
    if (first) video_step_scale(is_plus(key) ? 1 : -1);
    return true;
  }
  switch (key.scancode) {
    case SDL_SCANCODE_PRINTSCREEN:
      if (first) screenshot_take();
      return true;
    case SDL_SCANCODE_F10:
      if (first) video_toggle_aspect();
      return true;
    case SDL_SCANCODE_F9:
      if (first) journal_save_now();
      return true;
    case SDL_SCANCODE_F7:
    case SDL_SCANCODE_F8:
      if (first) {
        // A step of the volume also ends a mute; the beep says how loud.
        set_volume(settings.volume + (key.scancode == SDL_SCANCODE_F8 ? 1 : -1), false);
        host_beep();
      }
      return true;
    case SDL_SCANCODE_M: {
      const bool mute_key = ctrl ? !alt : (!alt && video_playing() && !is_game_key(key.scancode));
      if (!mute_key) return false;
      if (first) set_volume(settings.volume, !settings.muted);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool window_key(const SDL_KeyboardEvent& event) {
  text_is_windows = take_key(event);
  return text_is_windows;
}

bool window_text(const char*) {
  const bool windows = text_is_windows;
  text_is_windows = false;
  return windows;
}
