// headless::replay: a recording played again under the virtual clock, for
// the runner's --replay and --verify, the fuzzer and the tests.
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"

namespace headless {

ReplayResult replay(const recording::Recording& recording, const ReplayOptions& options) {
  Config config = options.config;
  // The recording's settings, where the options give none.
  if (!options.clock_given) config.clock_base = recording.clock.value_or(0);
  if (!options.date_given && recording.year) {
    config.year = *recording.year;
    config.month = *recording.month;
    config.day = *recording.day;
  }
  if (!options.language_given) config.language = recording.language;
  config.keep_taps = !recording.taps_end_at_flush;
  recording::ReplaySource source(
      recording, {!options.clock_given, !options.date_given, options.stop_at_ranking});
  config.source = &source;

  // The game sees its name and then its arguments exactly as given.
  std::vector<std::string> words{"kadrix"};
  const std::vector<std::string>& arguments =
      options.arguments.empty() ? recording.arguments : options.arguments;
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  journal_set_observer(&source);
  ReplayResult result;
  result.run =
      run(config, [&] { return options.entry(static_cast<int>(words.size()), argv.data()); });
  journal_set_observer(nullptr);

  using Outcome = recording::ReplaySource::Outcome;
  result.outcome = source.outcome();
  result.message = source.message();
  result.rankings = source.rankings();
  result.last_entered = source.last_entered();
  result.resumed = source.resumed(recording.game);
  result.status = result.run.status;
  if (result.outcome == Outcome::Playing && result.run.status != STATUS_UNTIL_REACHED &&
      source.entries_left() != 0) {
    // The game ended by itself before the recording did.
    result.message = "divergence at " + std::to_string(result.run.end_ms) +
                     ": the game ends with status " + std::to_string(result.run.status) +
                     " where the recording goes on";
    result.status = recording::STATUS_DIVERGED;
  }
  return result;
}

}  // namespace headless
