// The timedemo: whole games as a player plays them, the bot included, on the
// headless machine at the default frame wait. The counter x_real_time is
// virtual seconds played per second of the processor, the figure the
// runner's --timedemo prints.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bot/bot.h"
#include "bot/bot_session.h"
#include "platform/hosts/headless/headless.h"
#include "shell/shell.h"

namespace {

// One game a round, each with the next seed, in a folder of its own for
// the game's ranking.
void BM_Timedemo(benchmark::State& state) {
  const std::filesystem::path before = std::filesystem::current_path();
  const std::string dir = bot::make_scratch_dir();
  if (dir.empty()) {
    state.SkipWithError("no folder for the ranking");
    return;
  }
  std::filesystem::current_path(dir);
  double virtual_s = 0;
  uint64_t seed = 0;
  for (auto _ : state) {
    bot::BotConfig bot_config;
    bot_config.seed = ++seed;
    bot::Bot player(bot_config);
    headless::Config config;
    config.source = &player;
    config.keep_tones = false;
    char name[] = "kadrix";
    char* argv[] = {name, nullptr};
    const headless::Result result = headless::run(config, [&] { return kadrix_main(1, argv); });
    virtual_s += static_cast<double>(result.end_ms) / 1000.0;
  }
  std::filesystem::current_path(before);
  bot::remove_scratch_dir(dir);
  state.counters["x_real_time"] = benchmark::Counter(virtual_s, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Timedemo)->Unit(benchmark::kMillisecond)->MinTime(5.0);

}  // namespace
