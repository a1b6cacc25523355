// Tone, time, chance, the BIOS work area and the end of the program.
#include "platform/machine.h"

#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/keyboard.h"

namespace {

int current_hz = 0;
uint32_t random_state = 1;
uint8_t bios_byte = 0;

}  // namespace

void tone_on(int hz) {
  current_hz = hz;
  // The host takes 0 for silence; a tone asked at 0 Hz or below still
  // sounds, at the generator's lowest pitch.
  host_tone(hz > 0 ? hz : 1);
}

void tone_off() {
  current_hz = 0;
  host_tone(0);
}

int tone_hz() { return current_hz; }

void wait_ms(int ms) {
  if (ms > 0) host_wait_ms(ms);
}

int64_t clock_seconds() { return host_clock_seconds(); }

void today(int* year, int* month, int* day) { host_today(year, month, day); }

int rand15() {
  random_state = random_state * 22695477u + 1u;
  return static_cast<int>((random_state >> 16) & 0x7FFFu);
}

void seed_random(uint16_t s) { random_state = s; }

uint8_t& bios_work_byte() { return bios_byte; }

void machine_exit(int status) { host_exit(status); }

void machine_reset() {
  gfx_reset();
  con_reset();
  key_reset();
  current_hz = 0;
  random_state = 1;
  bios_byte = 0;
}
