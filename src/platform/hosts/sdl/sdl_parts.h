// What the pieces of the desktop host tell each other: the window, the
// keyboard and events, the sound, and the way out of the game.
#pragma once
#include <SDL.h>

#include "platform/hosts/sdl/precise_wait.h"

// Thrown by host_exit and by a closed window; caught by sdl_host_run, since
// the game itself has no handler and must stop wherever it stands.
struct SdlExit {
  int status;
};

// --- window and picture (sdl_video.cpp) ----------------------------------
// Opens the window "KADRIX" twice the size of the screen, or the largest
// whole multiple that fits; false when there is no display to open it on.
bool video_open();
void video_close();
bool video_is_open();
// The game has run since the picture was last looked at: it may have drawn.
void video_mark_changed();
// The window was uncovered or resized: it must be drawn again.
void video_mark_damaged();
// Shows the machine's picture if it may have changed and a display refresh
// has passed since the last one, and there is time for it before deadline
// (a picture held back for two refreshes is shown anyway).
void video_update(WaitClock::time_point now, WaitClock::time_point deadline);
// When video_update would next show something, or time_point::max().
WaitClock::time_point video_next_due();
// The length of one display refresh.
WaitClock::duration video_refresh_period();
// Desktop full screen on or off (Alt+Enter, F11).
void video_toggle_fullscreen();

// --- keyboard and events (sdl_input.cpp) ---------------------------------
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

// --- sound (sdl_audio.cpp) -----------------------------------------------
// Opens the audio device; the game plays on silently where there is none.
void audio_open();
void audio_close();
