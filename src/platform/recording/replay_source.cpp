// The recording as an input source. The entries are taken strictly in
// order: the events of a wait when the clock reaches their time (a wait's
// end is where a host takes its events in), the events of a key read when
// the game waits for a key there, and each read of the game must be the next
// entry, at the same time. The first thing that differs stops the replay.
#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/recording.h"
#include "platform/sjis.h"

namespace recording {
namespace {

using Kind = Entry::Kind;

std::string hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

std::string shown(const RankedGame& game) {
  return sjis_to_utf8(game.name) + " " + std::to_string(game.score) + " " +
         std::to_string(game.level) + " " + game.date;
}

}  // namespace

ReplaySource::ReplaySource(const Recording& recording, Options options)
    : recording_(recording), options_(options) {}

const Entry* ReplaySource::next() const {
  return next_ < recording_.entries.size() ? &recording_.entries[next_] : nullptr;
}

size_t ReplaySource::entries_left() const {
  const size_t total = recording_.entries.size();
  const bool has_end = total != 0 && recording_.entries.back().kind == Kind::End;
  return total - next_ - (has_end && next_ < total ? 1 : 0);
}

bool ReplaySource::next_is(Kind kind, int64_t now) const {
  const Entry* e = next();
  return e != nullptr && e->kind == kind && e->ms == now;
}

void ReplaySource::diverge(int64_t now, const std::string& what) {
  const Entry* e = next();
  if (e == nullptr && (recording_.entries.empty() || recording_.entries.back().kind != Kind::End)) {
    ends_short(now);
  }
  outcome_ = Outcome::Diverged;
  message_ = "divergence at " + std::to_string(now) + ": " + what + "; the recording has ";
  message_ += e != nullptr ? "at line " + std::to_string(e->line) + ": " + e->text : "nothing more";
  host_exit(STATUS_DIVERGED);
}

void ReplaySource::ends_short(int64_t now) {
  outcome_ = Outcome::Short;
  message_ = "line " + std::to_string(recording_.lines) + ": the recording ends mid-game, at " +
             std::to_string(now) + " (it has no end line)";
  host_exit(STATUS_RECORDING_SHORT);
}

void ReplaySource::ends(int64_t now) {
  const Entry& end = recording_.entries[next_];
  if (end.exit) {
    diverge(now, "the game goes on where the recorded program ended");
  }
  outcome_ = Outcome::Ended;
  message_ = "the recording ends at " + std::to_string(end.ms) + " (line " +
             std::to_string(end.line) + ")";
  // A recording of this replay ends as the one replayed did.
  journal_end(end.how);
  host_exit(STATUS_INPUT_ENDED);
}

void ReplaySource::apply(const Event& event) {
  if (!apply_key_event(event)) key_text_room(event.bytes);
}

void ReplaySource::at_time(int64_t now) {
  if (next() == nullptr) ends_short(now);
  const int64_t previous = last_turn_;
  last_turn_ = now;
  // The turn the runner gives before the game starts is no wait of the
  // game's: a recording that ends at 0 ends where the game first asks.
  const bool before_the_game = !started_;
  started_ = true;
  for (const Entry* e = next(); e != nullptr; e = next()) {
    switch (e->kind) {
      case Kind::Event:
        if (e->ms > now) return;
        if (e->ms < now) {
          diverge(now, "the game waited from " + std::to_string(previous) + " to " +
                           std::to_string(now) + ", past the time of the next event");
        }
        apply(e->event);
        ++next_;
        break;
      case Kind::End:
        // A program that ended itself did so after the wait that ends at
        // its exit's own time (a failed check, a quit after a frame): only a
        // wait past it is the game going on.
        if (e->exit ? now > e->ms : now >= e->ms && !before_the_game) ends(now);
        return;
      default:
        // A read of the game, or a wait for a key: it comes at its time.
        if (e->ms < now) {
          diverge(now, "the game waited from " + std::to_string(previous) + " to " +
                           std::to_string(now) + " where the recording reads at " +
                           std::to_string(e->ms));
        }
        return;
    }
  }
}

int64_t ReplaySource::next_typed(int64_t now) {
  const Entry* e = next();
  if (e == nullptr) ends_short(now);
  if (e->kind == Kind::End) {
    if (e->exit) ends(now);
    outcome_ = Outcome::Ended;
    message_ = "the recording ends at " + std::to_string(e->ms) + " (line " +
               std::to_string(e->line) + ")";
    journal_end(e->how);
    return -1;
  }
  if (e->kind != Kind::Read || e->ms < now) diverge(now, "the game waits for a typed key");
  ++next_;
  return e->ms;
}

bool ReplaySource::clock_seconds(int64_t now, int64_t& seconds) {
  if (!next_is(Kind::Clock, now)) diverge(now, "the game reads the clock");
  seconds = next()->seconds;
  ++next_;
  return options_.recorded_clock;
}

bool ReplaySource::today(int64_t now, int& year, int& month, int& day) {
  if (!next_is(Kind::Date, now)) diverge(now, "the game reads the date");
  const Entry& e = *next();
  year = e.year;
  month = e.month;
  day = e.day;
  ++next_;
  return options_.recorded_date;
}

bool ReplaySource::read_file(int64_t now, const char* name, int& status, bool& failed,
                             std::string_view& bytes) {
  const Entry* e = next();
  if (!next_is(Kind::File, now) || e->name != name) {
    diverge(now, std::string("the game opens its file ") + name);
  }
  if (e->cut) {
    diverge(now, "the recording keeps only the start of " + e->name + ", the game reads it whole");
  }
  status = e->value;
  failed = e->failed;
  bytes = e->bytes;
  // A saved game read before the first game starts is where its score began.
  if (rankings_.empty() && e->name == "KADRIX.DAT" && e->value == 1) resumed_ = true;
  ++next_;
  return true;
}

bool ReplaySource::replace_file(int64_t now, const char* name, int& result) {
  const Entry* e = next();
  if (!next_is(Kind::Wrote, now) || e->name != name) {
    diverge(now, std::string("the game replaces its file ") + name);
  }
  result = e->value;
  ++next_;
  return true;
}

void ReplaySource::read(JournalRead kind, int what, int result) {
  const int64_t now = machine_ms();
  const Entry* e = next();
  switch (kind) {
    case JournalRead::Sense:
      if (!next_is(Kind::Sense, now) || e->what != what || e->value != result) {
        diverge(now, "the game senses key group " + std::to_string(what) + " as " + hex(result));
      }
      break;
    case JournalRead::Shift:
      if (!next_is(Kind::Shift, now) || e->value != result) {
        diverge(now, "the game senses SHIFT as " + std::to_string(result));
      }
      break;
    case JournalRead::Hit:
      if (!next_is(Kind::Hit, now) || e->value != result) {
        diverge(now, std::string("the game finds ") + (result ? "a typed key" : "no typed key"));
      }
      break;
    case JournalRead::Got:
      if (!next_is(Kind::Got, now) || e->value != result) {
        diverge(now, "the game takes the typed character " + hex(result));
      }
      // A line of N alike is N characters taken.
      if (++taken_ < e->count) return;
      taken_ = 0;
      break;
    case JournalRead::GameStarts:
      if (!next_is(Kind::Game, now) || e->what != what) {
        diverge(now, "game " + std::to_string(what) + " starts");
      }
      break;
  }
  ++next_;
}

void ReplaySource::ranked(const JournalRanked& game) {
  const int64_t now = machine_ms();
  const RankedGame reached{game.name, game.score, game.level, game.date};
  rankings_.push_back(reached);
  last_entered_ = game.entered;
  if (!next_is(Kind::Ranking, now) || !(next()->ranked == reached)) {
    diverge(now, "the game reaches the ranking as " + shown(reached));
  }
  ++next_;
  if (options_.stop_at_ranking == static_cast<int>(rankings_.size())) {
    outcome_ = Outcome::RankingReached;
    host_exit(STATUS_RANKING_REACHED);
  }
}

}  // namespace recording
