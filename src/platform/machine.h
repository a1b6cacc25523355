// The rest of the machine: tone, time, chance, the BIOS work area, and the
// end of the program.
#pragma once
#include <cstdint>

// A square wave of hz Hz until tone_off.
void tone_on(int hz);
void tone_off();
// The frequency sounding now, 0 when silent.
int tone_hz();

// Waits ms milliseconds; 0 returns at once.
void wait_ms(int ms);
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

// Ends the program with this exit status.
[[noreturn]] void machine_exit(int status);

// The whole machine back to power-on: surface, console, keys, tone, chance.
void machine_reset();
