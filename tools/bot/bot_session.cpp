// The bot's session in kadrix-headless.
#include "bot/bot_session.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace bot {

std::string timedemo_line(int64_t virtual_ms, double wall_s, long rss_kb) {
  const double virtual_s = static_cast<double>(virtual_ms) / 1000.0;
  // A wall time of zero gives a ratio of 0 instead of a division by zero; 90000 ms run in 0.5 s
  // gives 90.0 / 0.5 = 180.
  const double ratio = wall_s > 0 ? virtual_s / wall_s : 0.0;
  char text[160];
  std::snprintf(text, sizeof text,
                "timedemo: %.1f virtual s in %.3f wall s = %.0f x real time, peak RSS %ld KB",
                virtual_s, wall_s, ratio, rss_kb);
  return text;
}

long peak_rss_kb() {
#ifdef __EMSCRIPTEN__
  // The browser's and node's machine holds all its memory in one heap, which
  // starts larger than the game needs: the end of the part taken so far is
  // what it really reached (the heap's end only ever moves up).
  return static_cast<long>(reinterpret_cast<uintptr_t>(sbrk(0)) / 1024);
#else
  // The process's own high-water mark. getrusage's maximum would do only
  // for a runner started afresh: it is carried over an exec, so a runner
  // started from a large process reports that process's size.
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    long kb = -1;
    while (kb < 0 && std::fgets(line, sizeof line, status) != nullptr) {
      if (std::sscanf(line, "VmHWM: %ld kB", &kb) != 1) kb = -1;
    }
    std::fclose(status);
    if (kb >= 0) return kb;
  }
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
  return usage.ru_maxrss;  // kilobytes on Linux
#endif
}

std::string make_scratch_dir() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "kadrix-bot-XXXXXX").string();
  // On an error the path comes back empty, which would leave a pattern relative to the working
  // folder.
  if (error) pattern = "/tmp/kadrix-bot-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable copy with its own
  // terminator.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) != nullptr ? std::string(name.data()) : std::string();
}

void remove_scratch_dir(const std::string& dir) {
  std::error_code error;
  // With the error code a failed removal throws nothing and is ignored.
  if (!dir.empty()) std::filesystem::remove_all(dir, error);
}

Session::Session(const SessionOptions& options) : options_(options) {
  BotConfig config;
  config.seed = options.seed;
  config.games = static_cast<int>(options.games);
  config.out = stdout;
  bot_ = std::make_unique<Bot>(config);
}

void Session::attach(headless::Config& config) {
  // The config gets a bare pointer while the session keeps ownership, so the session must outlive
  // the run.
  config.source = bot_.get();
  started_ = std::chrono::steady_clock::now();
}

void Session::report(const headless::Result& result) const {
  bot_->print_total();
  if (!options_.timedemo) return;
  // Counts from attach(), so whatever runs between the two calls is included.
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::printf("%s\n", timedemo_line(result.end_ms, wall, peak_rss_kb()).c_str());
  std::fflush(stdout);
}

}  // namespace bot
