// The desktop host's millisecond wait: how late it returns, and how much of
// the wait it spends on the processor rather than asleep.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>

#include "platform/hosts/sdl/precise_wait.h"

namespace {

// Processor time of this thread, in microseconds.
double thread_cpu_us() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// One wait of state.range(0) ms a round; counters give the overshoot past
// the deadline (mean and worst) and the processor time a wait costs.
void BM_precise_wait(benchmark::State& state) {
  const int ms = static_cast<int>(state.range(0));
  double late_total = 0.0;
  double late_worst = 0.0;
  double cpu_total = 0.0;
  for (auto _ : state) {
    const double cpu_before = thread_cpu_us();
    const auto start = WaitClock::now();
    const auto deadline = start + std::chrono::milliseconds(ms);
    precise_wait_until(deadline);
    const auto end = WaitClock::now();
    cpu_total += thread_cpu_us() - cpu_before;
    const double late = std::chrono::duration<double, std::micro>(end - deadline).count();
    late_total += late;
    late_worst = std::max(late_worst, late);
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  const auto waits = static_cast<double>(state.iterations());
  state.counters["late_mean_us"] = late_total / waits;
  state.counters["late_worst_us"] = late_worst;
  state.counters["cpu_us_per_wait"] = cpu_total / waits;
  state.counters["cpu_share_pct"] = 100.0 * cpu_total / waits / (ms * 1000.0);
}

BENCHMARK(BM_precise_wait)
    ->Arg(1)
    ->Iterations(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_precise_wait)
    ->Arg(10)
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_precise_wait)->Arg(50)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
