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
// Takes in every pending event: keys into the key matrix and the typed-key
// queue, window events to the window; throws SdlExit when the window closes.
void input_pump();
// How many characters the host has queued so far (to tell when a blocking
// read can end).
unsigned input_chars_queued();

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

// --- sound (sdl_audio.cpp) -----------------------------------------------
// Opens the audio device; the game plays on silently where there is none.
void audio_open();
void audio_close();
