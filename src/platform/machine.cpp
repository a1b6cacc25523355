// The machine's clock, tone, chance, the BIOS work area, the input source
// and the end of the program.
#include "platform/machine.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
#include "platform/file.h"
#include "platform/gfx.h"
#include "platform/host.h"
#include "platform/input_source.h"
#include "platform/keyboard.h"
#include "platform/recording/journal.h"

namespace {

int current_hz = 0;
int64_t clock_ms = 0;
uint32_t random_state = 1;
uint8_t bios_byte = 0;
InputSource* input = nullptr;
Language language = Language::Japanese;

// The clock reaches `target`; the input source takes its turn there. A key
// read that does not move the clock (the desktop's never does) leaves the
// taps as they are, so that a replay of it keeps them as the desktop did.
void clock_to(int64_t target) {
  if (target > clock_ms) {
    clock_ms = target;
    key_time_passed();
  }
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
  // What the player does while the game waits here belongs to this read:
  // the journal says so, and a replay gives it to the same read.
  journal_read_begins();
  if (input == nullptr) {
    host_wait_key();
    journal_read_ends();
    return;
  }
  const int64_t next = input->next_typed(clock_ms);
  if (next < 0) {
    // Nothing came: the read is not journaled, the journal ends here.
    journal_end("input ended");
    host_exit(STATUS_INPUT_ENDED);
  }
  if (next > clock_ms) host_wait_ms(static_cast<int>(std::min<int64_t>(next - clock_ms, 1 << 30)));
  clock_to(next);
  journal_read_ends();
}

int64_t clock_seconds() {
  int64_t seconds = 0;
  if (input == nullptr || !input->clock_seconds(clock_ms, seconds)) seconds = host_clock_seconds();
  journal_clock(seconds);
  return seconds;
}

void today(int* year, int* month, int* day) {
  if (input == nullptr || !input->today(clock_ms, *year, *month, *day)) {
    host_today(year, month, day);
  }
  journal_today(*year, *month, *day);
}

bool machine_source_read_file(const char* name, int* status, bool* failed, const char** bytes,
                              size_t* length) {
  std::string_view recorded;
  if (input == nullptr || !input->read_file(clock_ms, name, *status, *failed, recorded)) {
    return false;
  }
  *bytes = recorded.data();
  *length = recorded.size();
  return true;
}

bool machine_source_replace_file(const char* name, int* result) {
  return input != nullptr && input->replace_file(clock_ms, name, *result);
}

int rand15() {
  random_state = random_state * 22695477u + 1u;
  return static_cast<int>((random_state >> 16) & 0x7FFFu);
}

void seed_random(uint16_t s) { random_state = s; }

uint8_t& bios_work_byte() { return bios_byte; }

void machine_exit(int status) {
  journal_end("exit " + std::to_string(status));
  host_exit(status);
}

void machine_set_input(InputSource* source) { input = source; }

void machine_set_language(Language chosen) { language = chosen; }

Language machine_language() { return language; }

void machine_reset() {
  gfx_reset();
  con_reset();
  key_reset();
  current_hz = 0;
  clock_ms = 0;
  random_state = 1;
  bios_byte = 0;
  language = Language::Japanese;
  file_reset();
  journal_reset_reads();
}
