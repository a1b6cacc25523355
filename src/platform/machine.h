// The rest of the machine: its clock, tone, chance, the BIOS work area, the
// input source, and the end of the program.
//
// The machine keeps its own time: the sum of the waits the game asked for
// (machine_ms). The headless runner's virtual time is that clock, and so
// are the time stamps of everything the game reads from outside.
#pragma once
#include <cstddef>
#include <cstdint>

class InputSource;

// A square wave of hz Hz until tone_off; 37 Hz or less sounds the lowest
// tone, about 37.5 Hz.
void tone_on(int hz);
void tone_off();
// The frequency the game asked for, 0 when silent.
int tone_hz();
// The pitch the speaker gives for a frequency the game asks for.
double tone_sounding_hz(int hz);
constexpr double TONE_LOWEST_HZ = 37.5;

// Waits ms milliseconds; 0 returns at once.
void wait_ms(int ms);
// The machine's clock: milliseconds waited since power-on.
int64_t machine_ms();
// Seconds since 1970.
int64_t clock_seconds();
// Today's date: year (four digits), month, day.
void today(int* year, int* month, int* day);

// The 15-bit generator: state = state * 22695477 + 1, result bits 16..30.
int rand15();
// The state becomes the 16-bit value s (it is 1 until then).
void seed_random(uint16_t s);

// The BIOS work-area byte at 0000:0500.
uint8_t& bios_work_byte();

// The language of the game's texts: the Japanese the game was written in,
// or English for a player who asks for it. A host sets it before the game
// starts and it holds for the whole run; the journal keeps it in a
// recording's header.
enum class Language : uint8_t { Japanese, English };
void machine_set_language(Language language);
Language machine_language();

// Ends the program with this exit status.
[[noreturn]] void machine_exit(int status);
// The status the program ends with when its input source has nothing left
// to type and the game waits for a key.
constexpr int STATUS_INPUT_ENDED = 3;

// Where keys come from: an input source, or nullptr for the host's keyboard.
void machine_set_input(InputSource* source);
// Blocks until a typed character is queued (called by key_get).
void machine_wait_for_key();
// The input source's answer to opening the game's file `name` and to
// replacing it (see InputSource); false where the folder answers.
bool machine_source_read_file(const char* name, int* status, bool* failed, const char** bytes,
                              size_t* length);
bool machine_source_replace_file(const char* name, int* result);

// The whole machine back to power-on: surface, console, keys, tone, clock,
// chance, and the texts in Japanese. The input source stays.
void machine_reset();
