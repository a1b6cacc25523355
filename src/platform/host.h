// The seam between the machine and the host that shows it.
//
// The machine (platform/) calls these; exactly one host defines them in each
// executable: the SDL window for the desktop game, the virtual clock for
// kadrix-headless and the tests. A host reports what the player does through
// platform/keyboard.h (keys down and up, text typed) while it waits.
#pragma once
#include <cstdint>
#include <string_view>

// Waits ms milliseconds of real time (none in the headless runner), keeping
// the picture shown and taking in the player's keys.
void host_wait_ms(int ms);
// Waits until a typed character has been queued, keeping the picture shown.
void host_wait_key();
// The tone changed: hz > 0 sounds a square wave of that pitch, 0 is silence.
void host_tone(double hz);
// The console's beep (BEL): short, and it does not hold the game.
void host_beep();
// Ends the program with this status; does not return.
[[noreturn]] void host_exit(int status);
int64_t host_clock_seconds();
void host_today(int* year, int* month, int* day);
// Makes the graphics plane visible: 0, or a negative graphics error code.
int host_open_display();
// A game file was written (replaced) under this name; the web host persists it here.
void host_file_written(const char* name);
// Text the player must be able to read on the terminal: stream 1 standard
// output, 2 standard error; UTF-8.
void host_terminal(int stream, std::string_view utf8);
