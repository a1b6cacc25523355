// Millisecond waits that are accurate without keeping a core busy.
//
// The desktop host waits in two stretches: it sleeps until shortly before
// the deadline, then spins the last stretch on the steady clock. Nothing here
// knows about SDL, so the benchmark can measure it on its own.
#pragma once
#include <chrono>

using WaitClock = std::chrono::steady_clock;

// Returns when the steady clock has reached `deadline`, as close after it as
// the machine allows.
void precise_wait_until(WaitClock::time_point deadline);
// Sleeps until about `wake`, without the final spin: for the stretches of a
// long wait in which the window is looked after.
void coarse_sleep_until(WaitClock::time_point wake);
