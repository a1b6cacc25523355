// The headless host: the machine's seam (host.h) with no real time, and the
// run that holds it all together: the script (or another source), the
// snapshots and the --until time.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace headless {
namespace {

// Thrown by host_exit and by the runner's own stops; run() catches it, so the
// game (which has no handlers) unwinds straight back to the runner.
struct RunEnded {
  int status;
};

// The run in progress: the machine's input source, which hands every turn
// to the script (or the source the config names) after taking the
// snapshots due and watching the --until time.
class Run : public InputSource {
 public:
  explicit Run(const Config& config) : config_(config), script_(config.script) {
    inner_ = config.source != nullptr ? config.source : &script_;
    snap_order_.resize(config.snaps.size());
    for (size_t i = 0; i < config.snaps.size(); ++i) snap_order_[i] = i;
    std::stable_sort(snap_order_.begin(), snap_order_.end(),
                     [&](size_t a, size_t b) { return config.snaps[a].ms < config.snaps[b].ms; });
  }

  void at_time(int64_t now_ms) override {
    const std::optional<int64_t>& until = config_.until_ms;
    const bool stops = until && now_ms >= *until;
    const int64_t reached = stops ? *until : now_ms;
    take_due_snaps(reached);
    inner_->at_time(reached);
    if (stops) end_at_until();
  }

  int64_t next_typed(int64_t now_ms) override {
    // The clock stands at 0 before the first wait: --until 0 is reached there.
    if (config_.until_ms && now_ms >= *config_.until_ms) end_at_until();
    return inner_->next_typed(now_ms);
  }

  bool clock_seconds(int64_t now_ms, int64_t& seconds) override {
    return inner_->clock_seconds(now_ms, seconds);
  }

  bool today(int64_t now_ms, int& year, int& month, int& day) override {
    return inner_->today(now_ms, year, month, day);
  }

  bool read_file(int64_t now_ms, const char* name, int& status, bool& failed,
                 std::string_view& bytes) override {
    return inner_->read_file(now_ms, name, status, failed, bytes);
  }

  bool replace_file(int64_t now_ms, const char* name, int& replaced) override {
    return inner_->replace_file(now_ms, name, replaced);
  }

  // Writes every snapshot due by `now` that has not been taken yet. The
  // screen is the one that stood during the wait that crossed its time.
  void take_due_snaps(int64_t now) {
    while (next_snap_ < snap_order_.size() && config_.snaps[snap_order_[next_snap_]].ms <= now) {
      const Snap& snap = config_.snaps[snap_order_[next_snap_]];
      if (!dump(snap.prefix)) result.failed_dumps.push_back(snap.prefix);
      ++next_snap_;
    }
  }

  void log_tone(const std::string& what) {
    if (config_.keep_tones) result.tones.push_back(std::to_string(now_ms()) + " " + what);
  }

  [[noreturn]] void end_at_until() {
    ended_at_until_ = true;
    throw RunEnded{STATUS_UNTIL_REACHED};
  }

  int64_t end_ms() const {
    return ended_at_until_ ? std::min(machine_ms(), *config_.until_ms) : machine_ms();
  }

  const Config& config() const { return config_; }

  Result result;

 private:
  const Config& config_;
  recording::ScriptSource script_;
  InputSource* inner_;
  std::vector<size_t> snap_order_;  // snaps by time, ties in the order given
  size_t next_snap_ = 0;            // first snap not yet taken
  bool ended_at_until_ = false;
};

Run* run_in_progress = nullptr;
const Config default_config;
// The day of the run last started: what the run's date is once it has
// ended (a recording of a run stopped from outside is written then).
int last_year = default_config.year;
int last_month = default_config.month;
int last_day = default_config.day;

}  // namespace

Result run(const Config& config, const std::function<int()>& body) {
  Run run(config);
  run_in_progress = &run;
  last_year = config.year;
  last_month = config.month;
  last_day = config.day;
  machine_reset();
  machine_set_language(config.language);
  key_keep_taps(config.keep_taps);
  machine_set_input(&run);
  try {
    run.at_time(0);
    run.result.status = body();
  } catch (const RunEnded& ended) {
    run.result.status = ended.status;
  }
  run.result.end_ms = run.end_ms();
  machine_set_input(nullptr);
  run_in_progress = nullptr;
  return std::move(run.result);
}

int64_t now_ms() { return machine_ms(); }

void stop_run(int status) { throw RunEnded{status}; }

}  // namespace headless

using headless::run_in_progress;

// No real time passes: the machine's clock is the run's whole time.
void host_wait_ms(int) {}

// A key read with no input source: no script can ever type.
void host_wait_key() {
  std::fputs("kadrix headless host: a key read outside headless::run\n", stderr);
  std::abort();
}

void host_tone(double hz) {
  if (run_in_progress == nullptr) return;
  // The log keeps the frequency the game asked for.
  run_in_progress->log_tone(hz > 0 ? "on " + std::to_string(tone_hz()) : "off");
}

void host_beep() {
  if (run_in_progress == nullptr) return;
  run_in_progress->log_tone("beep");
}

void host_exit(int status) { throw headless::RunEnded{status}; }

int64_t host_clock_seconds() {
  const int64_t base = run_in_progress ? run_in_progress->config().clock_base : 0;
  return base + machine_ms() / 1000;
}

void host_today(int* year, int* month, int* day) {
  if (run_in_progress == nullptr) {
    *year = headless::last_year;
    *month = headless::last_month;
    *day = headless::last_day;
    return;
  }
  const headless::Config& config = run_in_progress->config();
  *year = config.year;
  *month = config.month;
  *day = config.day;
}

int host_open_display() { return 0; }

void host_terminal(int stream, std::string_view utf8) {
  std::FILE* out = stream == 2 ? stderr : stdout;
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fflush(out);
}

// The files are on the disk already: nothing to keep.
void host_file_written(const char*) {}
