// The machine's clock, tone, chance, the BIOS work area, the input source
// and the end of the program.
#include "platform/machine.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/input_source.h"
#include "platform/keyboard.h"

namespace {

int current_hz = 0;
int64_t clock_ms = 0;
uint32_t random_state = 1;
uint8_t bios_byte = 0;
InputSource* input = nullptr;

// The clock reaches `target`; the input source takes its turn there.
void clock_to(int64_t target) {
  clock_ms = std::max(clock_ms, target);
  key_time_passed();
  if (input != nullptr) input->at_time(clock_ms);
}

}  // namespace

double tone_sounding_hz(int hz) { return hz <= 37 ? TONE_LOWEST_HZ : static_cast<double>(hz); }

void tone_on(int hz) {
  current_hz = hz;
  host_tone(tone_sounding_hz(hz));
}

void tone_off() {
  current_hz = 0;
  host_tone(0);
}

int tone_hz() { return current_hz; }

void wait_ms(int ms) {
  if (ms <= 0) return;
  // The clock moves first, so that what the host takes in during its wait
  // enters at the wait's end, as a source's input due then does.
  clock_ms += ms;
  host_wait_ms(ms);
  key_time_passed();
  if (input != nullptr) input->at_time(clock_ms);
}

int64_t machine_ms() { return clock_ms; }

void machine_wait_for_key() {
  if (input == nullptr) {
    host_wait_key();
    return;
  }
  const int64_t next = input->next_typed(clock_ms);
  if (next < 0) machine_exit(STATUS_INPUT_ENDED);
  if (next > clock_ms) host_wait_ms(static_cast<int>(std::min<int64_t>(next - clock_ms, 1 << 30)));
  clock_to(next);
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

void machine_set_input(InputSource* source) { input = source; }

void machine_reset() {
  gfx_reset();
  con_reset();
  key_reset();
  current_hz = 0;
  clock_ms = 0;
  random_state = 1;
  bios_byte = 0;
}
