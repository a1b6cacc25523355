// The seam between the machine and the host that shows it.
//
// The machine (platform/) calls these; exactly one host defines them in each
// executable: the SDL window for the desktop game, the virtual clock for
// kadrix-headless and the tests.
#pragma once
#include <cstdint>
#include <string_view>

// Takes in pending input (keys, window events) without waiting.
void host_poll();
// Waits ms milliseconds, keeping the picture shown and the input flowing.
void host_wait_ms(int ms);
// Waits until a typed character has been queued.
void host_wait_key();
// The tone changed: hz > 0 sounds a square wave, 0 is silence.
void host_tone(int hz);
// The console's beep (BEL): short, and it does not hold the game.
void host_beep();
// Ends the program with this status; does not return.
[[noreturn]] void host_exit(int status);
int64_t host_clock_seconds();
void host_today(int* year, int* month, int* day);
// Makes the graphics plane visible: 0, or a negative graphics error code.
int host_open_display();
// The graphics plane is closed again.
void host_close_display();
// A game file was written (replaced) under this name; the web host persists it here.
void host_file_written(const char* name);
// Text the player must be able to read on the terminal: stream 1 standard
// output, 2 standard error; UTF-8.
void host_terminal(int stream, std::string_view utf8);
