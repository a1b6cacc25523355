// Time on the desktop: millisecond waits that keep the window alive, the
// game's time standing still while the window is away from the focus, and
// the calendar clock.
#include <algorithm>
#include <ctime>

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/hosts/sdl/sdl_parts.h"

namespace {

// How often a long wait takes in events, so that a closed window ends the
// game at once and held keys are current when the wait is over.
constexpr auto LOOK_AFTER = std::chrono::milliseconds(4);
// How often the window is looked after while it is away from the focus.
constexpr int AWAY_LOOK_MS = 50;

bool away = false;

// While the window is away from the focus, the game's time stands still:
// waits for the focus to come back, keeping the window drawn, and returns
// how long that took, so that the wait runs on by what was left of it.
WaitClock::duration stand_still() {
  const auto left = WaitClock::now();
  while (away) {
    video_update(WaitClock::now(), WaitClock::time_point::max());
    SDL_WaitEventTimeout(nullptr, AWAY_LOOK_MS);
    input_pump();
  }
  const auto back = WaitClock::now();
  timing_note_away(left, back);
  return back - left;
}

// Waits until `deadline`, taking in events and showing the picture when
// there is time for it before the deadline.
void wait_until(WaitClock::time_point deadline) {
  video_begin_wait();
  if (!video_is_open()) {
    precise_wait_until(deadline);
    return;
  }
  for (;;) {
    input_pump();
    if (away) deadline += stand_still();
    auto now = WaitClock::now();
    video_update(now, deadline);
    now = WaitClock::now();
    if (now >= deadline) return;
    auto wake = now + std::min<WaitClock::duration>(LOOK_AFTER, deadline - now);
    const auto due = video_next_due();
    if (due > now && due < wake) wake = due;
    // A nap that ends just short of the deadline could oversleep it.
    if (deadline - wake < std::chrono::milliseconds(1)) wake = deadline;
    if (wake >= deadline) {
      precise_wait_until(deadline);
      return;
    }
    coarse_sleep_until(wake);
  }
}

}  // namespace

void host_wait_ms(int ms) {
  // A recording watched keeps its own pace, at the turns of its input.
  if (watching()) return;
  const auto start = WaitClock::now();
  video_set_playing(true);
  wait_until(start + std::chrono::milliseconds(ms));
  timing_note_wait(ms, start, WaitClock::now());
}

void window_focus_changed(bool focused) {
  away = !focused;
  audio_set_silenced(away);
}

namespace {
// The daily game's clock and date (kadrix --day); none unless set.
bool day_set = false;
int64_t day_clock = 0;
int day_date[3] = {0, 0, 0};
}  // namespace

void timing_set_day(int64_t clock, int year, int month, int day) {
  day_set = true;
  day_clock = clock;
  day_date[0] = year;
  day_date[1] = month;
  day_date[2] = day;
}

int64_t host_clock_seconds() {
  // The day's clock runs with the game's own time, so that the game's first
  // look at it (its seed) is the day's clock however long the window took to
  // open.
  if (day_set) return day_clock + machine_ms() / 1000;
  return static_cast<int64_t>(std::time(nullptr));
}

void host_today(int* year, int* month, int* day) {
  if (day_set) {
    *year = day_date[0];
    *month = day_date[1];
    *day = day_date[2];
    return;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  *year = local.tm_year + 1900;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
}
