// Millisecond waits: sleep most of the way, spin the last stretch.
#include "platform/hosts/sdl/precise_wait.h"

#include <thread>

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// The kernel may wake a sleeper this late; the rest of the wait is spun.
constexpr auto SPIN_STRETCH = std::chrono::microseconds(1000);
// Below this the short naps before the spin are not worth their wake-up.
constexpr auto NAP_FLOOR = std::chrono::microseconds(150);

// Asks the kernel to wake this thread on time rather than batching wake-ups
// (the default slack of 50 microseconds is a twentieth of a millisecond).
void tighten_timer_slack() {
#if defined(__linux__)
  static const bool done = [] {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return true;
  }();
  (void)done;
#endif
}

// One turn of the spin: tells the processor we are only waiting.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#endif
}

}  // namespace

void coarse_sleep_until(WaitClock::time_point wake) {
  tighten_timer_slack();
  std::this_thread::sleep_until(wake);
}

void precise_wait_until(WaitClock::time_point deadline) {
  tighten_timer_slack();
  auto now = WaitClock::now();
  if (deadline - now > SPIN_STRETCH) std::this_thread::sleep_until(deadline - SPIN_STRETCH);
  // Short naps, each half of what is left, bring the spin down to a fraction
  // of a millisecond while a late wake-up still cannot pass the deadline.
  for (now = WaitClock::now(); deadline - now > NAP_FLOOR; now = WaitClock::now()) {
    std::this_thread::sleep_for((deadline - now) / 2);
  }
  while (WaitClock::now() < deadline) spin_pause();
}
