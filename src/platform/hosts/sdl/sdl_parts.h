// What the pieces of the desktop host tell each other: the window, the
// keyboard and events, the sound, and the way out of the game.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/hosts/sdl/precise_wait.h"

// Thrown by host_exit and by a closed window; caught by sdl_host_run, since
// the game itself has no handler and must stop wherever it stands.
struct SdlExit {
  int status;
};

// --- the desktop's settings (sdl_settings.cpp) ---------------------------
constexpr int VOLUME_STEPS = 10;
// The gamepad's stick that moves like the cursor keys.
enum class PadStick { Left, Right, Off };
struct DesktopSettings {
  bool english = false;          // the game's texts in English ([game] language = en)
  int window_scale = 2;          // the window, a whole multiple of the picture
  bool full_screen = false;      // start in full screen
  bool four_by_three = false;    // the picture 4:3 rather than with square pixels
  bool whole_multiples = false;  // whole multiples only, with black bars
  int volume = 7;                // 0 to VOLUME_STEPS
  bool muted = false;
  PadStick stick = PadStick::Left;
  std::string online_server;  // the world ranking ([online] server); empty: none
};
DesktopSettings& desktop_settings();
// Reads kadrix.ini from the player's folder: the defaults where it is
// missing, and each line that cannot be used named on the terminal.
void settings_load();
// Writes kadrix.ini anew, after the player changed a setting.
void settings_save();
// What the bindings of kadrix.ini make of a physical key: a PC-98 key code,
// -1 for a key the file took from its game key, or KEY_AS_LAID_OUT where
// the file says nothing about it and the keyboard's layout holds.
constexpr int KEY_AS_LAID_OUT = -2;
int bound_key(SDL_Scancode scancode);
// True when the physical key is one the game senses (SPACE, an arrow, ...).
bool is_game_key(SDL_Scancode scancode);
// The PC-98 key a gamepad button stands for, or -1 for none.
int pad_button_key(int button);
// The player's folder for the game (SDL's preference path, ending in a
// slash), where the settings live; empty when there is none.
const std::string& player_folder();

// --- the world ranking (sdl_online.cpp) ----------------------------------
// kadrix --day [URL]: asks the server (URL, or [online] server) for today's
// game and sets the clock and the date to it; false after saying why.
bool online_start_day(const std::string& url);
// A game file was written: a game that entered the ranking is kept to be
// sent when the run ends, if [online] server is set.
void online_file_written(const char* path);
// Sends the kept games, each answer on the terminal.
void online_send_kept();
// The clock and the date the host gives the game (sdl_timing.cpp): from
// now on the clock starts at `clock`, and the date is the one given.
void timing_set_day(int64_t clock, int year, int month, int day);

// --- the window's icon (sdl_icon_art.cpp, drawn by make-desktop-art.sh) --
struct IconColour {
  char key;
  uint32_t rgb;
};
struct IconArt {
  int size;
  IconColour colours[6];
  const char* rows[80];
};
extern const IconArt WINDOW_ICON;

// --- window and picture (sdl_video.cpp) ----------------------------------
// Opens the window "KADRIX" twice the size of the screen, or the largest
// whole multiple that fits; false when there is no display to open it on.
bool video_open();
void video_close();
bool video_is_open();
// The game has run since the picture was last looked at: it may have drawn.
void video_mark_changed();
// The same, as a wait of the game begins: the next look is its first.
void video_begin_wait();
// The window was uncovered or resized: it must be drawn again.
void video_mark_damaged();
// Shows the machine's picture if it may have changed and the present has
// room before deadline (a picture held back for long is shown anyway).
void video_update(WaitClock::time_point now, WaitClock::time_point deadline);
// When video_update would next show something, or time_point::max().
WaitClock::time_point video_next_due();
// Composes the machine's picture and shows it at once, with the overlay
// (video_set_overlay) drawn over it in the window.
void video_show_now();
// What the host draws over the picture in the window, never into it: called
// with the renderer and the picture's place after the picture is drawn.
void video_set_overlay(void (*draw)(SDL_Renderer* renderer, const SDL_Rect& place));
// The window's title ("KADRIX" until then).
void video_set_title(const char* title);
// The length of one display refresh.
WaitClock::duration video_refresh_period();
// Desktop full screen on or off (Alt+Enter, F11).
void video_toggle_fullscreen();
// The window one whole multiple larger (1) or smaller (-1): Ctrl and + or -.
void video_step_scale(int step);
// The picture 4:3 or with square pixels (F10).
void video_toggle_aspect();
// The game plays (it waits on the clock), or waits for a key: the pointer
// hides in play.
void video_set_playing(bool in_play);
bool video_playing();

// --- window keys (sdl_window_keys.cpp) ------------------------------------
// Takes a key press that belongs to the window (full screen, size, 4:3,
// volume, mute): true when the key is the window's and not the game's.
bool window_key(const SDL_KeyboardEvent& event);
// True for the text SDL sends right after a key window_key took (the "+" of
// Ctrl and +, the "m" of M), which is the window's too.
bool window_text(const char* text);

// --- screenshots (sdl_screenshot.cpp) -------------------------------------
// Saves what the player sees now as a PNG in the game's folder; the file
// is written on a thread of its own, so the game does not wait for it.
void screenshot_take();
// Writes the screenshots still waiting, at the end of the program.
void screenshot_close();
// The screenshots go to this folder from now on, rather than the current one
// (a recording watched works in a scratch folder of its own).
void screenshot_set_folder(const std::string& folder);

// --- gamepads (sdl_gamepad.cpp) ---------------------------------------------
// Starts SDL's game controllers; where they cannot start there is simply no
// gamepad.
void gamepad_open();
void gamepad_close();
// Takes a game controller's event (plugged in, pulled out, a button, the
// stick): true when the event was one.
bool gamepad_event(const SDL_Event& event);
// Every gamepad's keys up, as the machine's were (the window lost the focus).
void gamepad_forget_held();
// The test gamepad (sdl_virtual_gamepad.cpp): with KADRIX_VIRTUAL_GAMEPAD
// naming a file, SDL's virtual joystick is plugged in, pulled out and
// worked by the lines appended to that file ("attach", "press a",
// "release dpup", "axis lefty -32768", "detach").
void virtual_gamepad_open();
// Carries out the lines added to the file since the last look.
void virtual_gamepad_pump();

// --- time (sdl_timing.cpp) ------------------------------------------------
// The window gained or lost the focus: away from it, the game's time stands
// still and the sound falls silent.
void window_focus_changed(bool focused);

// --- keyboard and events (sdl_input.cpp) ---------------------------------
// The keys already down as the window gains the focus (sdl_held_keys.cpp).
void held_keys_focus_gained();
void held_keys_focus_lost();
// Forgets the keys held at the focus-in that have come up since.
void held_keys_pump();
// True when a press SDL reports is a key that was held at the focus-in:
// nothing is down now but those and the `keys_seen_down` the window saw.
bool held_keys_explain_press(int keys_seen_down);

void input_open();
// Takes in every pending event: keys and text to the machine's keyboard,
// window events to the window; throws SdlExit when the window closes.
void input_pump();
// The PC-98 key of a physical key, or -1 for keys the machine does not have.
int input_key_code(SDL_Scancode scancode);

// --- the terminal, where there is no display (sdl_host.cpp) -------------
// Queues what the player types on the terminal: a typed line while the game
// asks for text, one byte once the graphics have failed, RETURN when there
// is nothing to read.
void terminal_wait_key();

// --- the timing log (sdl_timing_log.cpp) --------------------------------
// Starts noting waits and presents when KADRIX_TIMING_LOG names a file.
void timing_log_open();
// Writes the notes to that file.
void timing_log_close();
void timing_note_wait(int ms, WaitClock::time_point start, WaitClock::time_point end);
void timing_note_present(WaitClock::time_point start, WaitClock::time_point end);
void timing_note_away(WaitClock::time_point start, WaitClock::time_point end);
void timing_note_renderer(const char* name);

// --- sound (sdl_audio.cpp) -----------------------------------------------
// Opens the audio device; the game plays on silently where there is none.
bool audio_open();
void audio_close();
// The volume (0 to VOLUME_STEPS) and whether it is muted.
void audio_set_volume(int volume, bool muted);
// Silent while the window is away from the focus, whatever the game plays.
void audio_set_silenced(bool silent);
// The tone the speaker sounds (hz > 0) or silence, and the console's beep.
void audio_tone(double hz);
void audio_beep();

// --- watching a recording (sdl_watch.cpp) -------------------------------
// Reads the recording at `path` to be watched; false after saying on the
// terminal why it cannot be.
bool watch_load(const char* path);
// True once a recording has been loaded to be watched: the game's waits
// and sound are the watcher's then.
bool watching();
// Plays the loaded recording in the window until the watcher ends it, with
// the recording's own game arguments; the status to end the program with.
int watch_run(int (*game_main)(int, char**));
// The game's tone and beep while watching: heard only when the watcher
// plays at up to twice the speed, never while jumping or paused.
void watch_tone(double hz);
void watch_beep();
