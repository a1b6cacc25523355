// The bot's play recorded, for the page's player and the watching benchmark.
#include "bot/recorded_play.h"

#include <fstream>
#include <sstream>

#include "bot/bot.h"
#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"

namespace bot {

// The journal is opened on `path` before the run and ended after it; only then is the file read
// back.
std::string record_play(uint64_t seed, int64_t ms, const char* path,
                        const std::function<int(int, char**)>& entry) {
  BotConfig bot_config;
  bot_config.seed = seed;
  Bot player(bot_config);
  headless::Config config;
  config.source = &player;
  config.keep_tones = false;
  config.until_ms = ms;
  // A writable array, since `argv` holds plain `char*`; the null after it ends the list as for
  // main.
  char program[] = "kadrix";
  char* argv[] = {program, nullptr};
  const char* words[] = {"kadrix"};
  journal_record_run(path, 1, words);
  headless::run(config, [&] { return entry(1, argv); });
  // Ended before the file is opened for reading, so that the text includes the recording's end.
  journal_end("stopped");
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace bot
