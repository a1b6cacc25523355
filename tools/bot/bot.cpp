// The bot: the screens that wait for a key, the rounds, and its report.
#include "bot.h"

#include "platform/keyboard.h"
#include "screens.h"

namespace bot {

namespace {

constexpr const char* NAME = "BOT\r";
// The longest pause, in frames, before a round's first step.
constexpr int START_PAUSE_FRAMES = 48;

}  // namespace

Tally& Tally::operator+=(const Tally& other) {
  games += other.games;
  score += other.score;
  level += other.level;
  rounds += other.rounds;
  clears += other.clears;
  deaths += other.deaths;
  frame += other.frame;
  enemy += other.enemy;
  spark += other.spark;
  line += other.line;
  cut += other.cut;
  return *this;
}

void Tally::count(Death death) {
  ++deaths;
  switch (death) {
    case Death::Frame:
      ++frame;
      break;
    case Death::Enemy:
      ++enemy;
      break;
    case Death::Spark:
      ++spark;
      break;
    case Death::Line:
      ++line;
      break;
    case Death::Cut:
      ++cut;
      break;
  }
}

std::string format_tally(const std::string& label, const Tally& t) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s score %d level %d rounds %d clears %d deaths %d (frame %d enemy %d spark %d "
                "line %d cut %d)",
                label.c_str(), t.score, t.level, t.rounds, t.clears, t.deaths, t.frame, t.enemy,
                t.spark, t.line, t.cut);
  return text;
}

Bot::Bot(const BotConfig& config) : config_(config), rng_(config.seed) {}

void Bot::print_total() const {
  if (config_.out == nullptr) return;
  std::fprintf(config_.out, "%s\n", format_tally("total:", total_).c_str());
  std::fflush(config_.out);
}

// --- the screens that wait for a key --------------------------------------

int64_t Bot::next_typed(int64_t now_ms) {
  if (ranking_shown()) {
    if (in_round_) end_round();
    // The ranking alone (/R) follows no game.
    if (game_.rounds > 0) finish_game();
    answer_ = total_.games >= config_.games ? Answer::Esc : Answer::Space;
  } else if (name_asked()) {
    answer_ = Answer::Name;
  } else {
    // The title, or anything else that waits: SPACE goes on.
    answer_ = Answer::Space;
  }
  return now_ms;
}

// Types the answer chosen at the key read; the key pressed for the last one
// goes up first, once the game has taken it.
void Bot::answer() {
  if (answer_key_ >= 0) {
    key_release(answer_key_);
    answer_key_ = -1;
  }
  switch (answer_) {
    case Answer::None:
      return;
    case Answer::Name:
      key_text_room(NAME);
      break;
    case Answer::Space:
      key_press(KEY_SPACE);
      answer_key_ = KEY_SPACE;
      break;
    case Answer::Esc:
      key_press(KEY_ESC);
      answer_key_ = KEY_ESC;
      break;
  }
  answer_ = Answer::None;
}

// The ranking follows every game: the game's line of the report.
void Bot::finish_game() {
  ranking_result(game_.score, game_.level);
  game_.games = 1;
  total_ += game_;
  if (config_.out != nullptr) {
    std::fprintf(config_.out, "%s\n",
                 format_tally("game " + std::to_string(total_.games) + ":", game_).c_str());
    std::fflush(config_.out);
  }
  game_ = Tally{};
}

// --- rounds ----------------------------------------------------------------

void Bot::at_time(int64_t now_ms) {
  const int64_t delta = now_ms - last_call_ms_;
  last_call_ms_ = now_ms;
  answer();
  if (!play_screen() || ranking_shown()) return;
  if (flashing()) {
    if (in_round_) end_round();
    return;
  }
  if (tallying()) return;
  if (!in_round_) {
    // A round's first frame waits right after its set-up, which has no
    // waits of its own: the time since the last call is the frame's wait.
    frame_wait_ms_ = delta;
    begin_round();
  }
  // The other waits of play are a walk's pause, a blocked step's beep and
  // a spark's cells; only the beep can be as long as the frame's wait, and
  // the player's cell is painted over then.
  if (delta != frame_wait_ms_) return;
  play_frame();
}

void Bot::begin_round() {
  in_round_ = true;
  ++game_.rounds;
  tracker_.reset();
  phase_ = Phase::None;
  player_ = {-1, -1};
  cutting_ = false;
  pending_ = DIR_NONE;
  held_ = DIR_NONE;
  line_count_ = 0;
  missed_frames_ = 0;
  step_kills_ = false;
  // A moment's pause before the first step, as long as chance has it: the
  // game's own chance then falls differently on every step after it.
  idle_frames_ = rng_.below(START_PAUSE_FRAMES);
  frames_since_screen_ = 1 << 20;
  replan_after_ = 0;
  stuck_frames_ = 0;
  waited_ = 0;
  trapped_frames_ = 0;
  giving_up_ = false;
}

void Bot::end_round() {
  in_round_ = false;
  hold(DIR_NONE);
  if (frame_claimed()) {
    ++game_.clears;
    return;
  }
  game_.count(step_kills_ ? step_death_ : circle_death(tracker_, player_));
}

}  // namespace bot
