// The bot inside kadrix-headless: its options, its place as the machine's
// input source, and what it prints when the run ends.
//
//   --bot SEED     the bot plays, with its chance seeded by SEED
//   --games N      games to play (default 1); then it quits at the ranking
//   --timedemo     no output files; at the end the speed of the whole run:
//                  "timedemo: V virtual s in W wall s = R x real time, peak RSS M KB"
//
//   bot::SessionOptions options;   // filled by the runner's parser
//   bot::Session session(options);
//   session.attach(config);        // before headless::run
//   session.report(result);        // after it: the total, and the timedemo line
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "bot/bot.h"
#include "platform/hosts/headless/headless.h"

namespace bot {

struct SessionOptions {
  bool on = false;
  uint64_t seed = 0;
  int64_t games = 1;
  bool timedemo = false;
};

// The figure of a timedemo line, from the run's virtual and wall time and the
// process's peak resident memory.
std::string timedemo_line(int64_t virtual_ms, double wall_s, long peak_rss_kb);
// The process's peak resident memory so far, in KB.
long peak_rss_kb();
// A new empty folder for a run that leaves no files (the game's ranking
// goes there), or "" when none can be made.
std::string make_scratch_dir();
// Removes that folder with all the game wrote in it.
void remove_scratch_dir(const std::string& dir);

class Session {
 public:
  explicit Session(const SessionOptions& options);
  // Makes the bot the run's input source and starts the wall clock.
  void attach(headless::Config& config);
  // Prints the closing total and, for a timedemo, the speed.
  void report(const headless::Result& result) const;
  const Bot& player() const { return *bot_; }

 private:
  SessionOptions options_;
  std::unique_ptr<Bot> bot_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace bot
