// The headless host: the machine's seam (host.h) on a virtual clock, driven by
// the input script, and the run that holds it all together.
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

// Everything one run holds; rebuilt at the start of every run.
struct RunState {
  const Config* config = nullptr;
  int64_t now = 0;
  size_t next_event = 0;           // first script event not yet acted on
  std::vector<size_t> snap_order;  // snaps by time, ties in the order given
  size_t next_snap = 0;            // first snap not yet taken
  Result result;
};

RunState state;
const Config default_config;

// The typed character a held key also queues, or -1 for keys that type nothing.
int typed_by_key(int code) {
  switch (code) {
    case KEY_ESC:
      return 27;
    case KEY_SPACE:
      return 32;
    case KEY_RETURN:
      return 13;
    default:
      return -1;
  }
}

// True when the event puts at least one character in the typed queue.
bool queues_character(const Event& event) {
  if (event.verb == Event::Verb::Type) return !event.bytes.empty();
  if (event.verb == Event::Verb::Down) {
    return std::any_of(event.keys.begin(), event.keys.end(),
                       [](int code) { return typed_by_key(code) >= 0; });
  }
  return false;
}

void apply(const Event& event) {
  switch (event.verb) {
    case Event::Verb::Down:
      for (const int code : event.keys) {
        key_set_held(code, true);
        const int typed = typed_by_key(code);
        if (typed >= 0) key_queue_char(static_cast<uint8_t>(typed));
      }
      break;
    case Event::Verb::Up:
      for (const int code : event.keys) key_set_held(code, false);
      break;
    case Event::Verb::Type:
      key_queue_bytes(event.bytes);
      break;
  }
}

// Acts on every script event whose time has come, in script order.
void apply_due_events() {
  const std::vector<Event>& events = state.config->script.events;
  while (state.next_event < events.size() && events[state.next_event].ms <= state.now) {
    apply(events[state.next_event]);
    ++state.next_event;
  }
}

// Writes every snapshot due by now that has not been taken yet. The screen is
// the one that stood during the wait that crossed its time.
void take_due_snaps() {
  const std::vector<Snap>& snaps = state.config->snaps;
  while (state.next_snap < state.snap_order.size() &&
         snaps[state.snap_order[state.next_snap]].ms <= state.now) {
    const Snap& snap = snaps[state.snap_order[state.next_snap]];
    if (!dump(snap.prefix)) state.result.failed_dumps.push_back(snap.prefix);
    ++state.next_snap;
  }
}

// Moves the clock forward to `target`; the run ends there when it reaches the
// --until time.
void advance_to(int64_t target) {
  const std::optional<int64_t>& until = state.config->until_ms;
  const bool stops = until && target >= *until;
  if (stops) target = std::max(state.now, *until);
  state.now = std::max(state.now, target);
  take_due_snaps();
  apply_due_events();
  if (stops) throw RunEnded{STATUS_UNTIL_REACHED};
}

void log_tone(const std::string& what) {
  state.result.tones.push_back(std::to_string(state.now) + " " + what);
}

}  // namespace

Result run(const Config& config, const std::function<int()>& body) {
  state = RunState{};
  state.config = &config;
  state.snap_order.resize(config.snaps.size());
  for (size_t i = 0; i < config.snaps.size(); ++i) state.snap_order[i] = i;
  std::stable_sort(state.snap_order.begin(), state.snap_order.end(),
                   [&](size_t a, size_t b) { return config.snaps[a].ms < config.snaps[b].ms; });
  machine_reset();
  try {
    take_due_snaps();
    apply_due_events();
    state.result.status = body();
  } catch (const RunEnded& ended) {
    state.result.status = ended.status;
  }
  state.result.end_ms = state.now;
  Result result = std::move(state.result);
  state = RunState{};
  return result;
}

int64_t now_ms() { return state.now; }

}  // namespace headless

using headless::state;

void host_poll() {}

void host_wait_ms(int ms) {
  if (!state.config) return;
  headless::advance_to(state.now + std::max(ms, 0));
}

// A blocking read: the clock jumps to the next script event that types
// something; with none left the game would wait for ever, so the run ends.
void host_wait_key() {
  if (!state.config) {
    // Outside a run no script can ever type: waiting would never end.
    std::fputs("kadrix headless host: a key read outside headless::run\n", stderr);
    std::abort();
  }
  // The clock stands at 0 before the first wait: --until 0 is reached there.
  const std::optional<int64_t>& until = state.config->until_ms;
  if (until && state.now >= *until) throw headless::RunEnded{headless::STATUS_UNTIL_REACHED};
  const std::vector<headless::Event>& events = state.config->script.events;
  size_t i = state.next_event;
  while (i < events.size() && !headless::queues_character(events[i])) ++i;
  if (i == events.size()) throw headless::RunEnded{headless::STATUS_NO_KEY_LEFT};
  headless::advance_to(events[i].ms);
}

void host_tone(int hz) {
  if (!state.config) return;
  headless::log_tone(hz > 0 ? "on " + std::to_string(hz) : "off");
}

void host_beep() {
  if (!state.config) return;
  headless::log_tone("beep");
}

void host_exit(int status) { throw headless::RunEnded{status}; }

int64_t host_clock_seconds() {
  const int64_t base = state.config ? state.config->clock_base : 0;
  return base + state.now / 1000;
}

void host_today(int* year, int* month, int* day) {
  const headless::Config& config = state.config ? *state.config : headless::default_config;
  *year = config.year;
  *month = config.month;
  *day = config.day;
}

int host_open_display() { return 0; }

void host_close_display() {}

void host_terminal(int stream, std::string_view utf8) {
  std::FILE* out = stream == 2 ? stderr : stdout;
  std::fwrite(utf8.data(), 1, utf8.size(), out);
  std::fflush(out);
}

// The files are on the disk already: nothing to keep.
void host_file_written(const char*) {}
