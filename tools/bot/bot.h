// A bot that plays KADRIX as a player would: an input source of the machine
// (platform/input_source.h) that looks at the screen whenever the machine
// asks it for input, and answers with keys.
//
// It sees what a player sees: the pixels of the surface (read in place), the
// palette's flash, the console's text, and it has its own chance, seeded by
// its seed. It types a name at the prompt, starts at the title, plays every
// round, and at the ranking plays again until its games are done, then
// quits with ESC. Each game it finishes is one line of its report.
//
// In play it acts once a frame, in the frame's wait: the step the game has
// just sensed is done by then, so the bot picks the step after it and holds
// its key. It walks the claimed network to where a cut starts, cuts, and
// plans again; a cut that grows unsafe on the way is turned home by the
// shortest way back.
//
//   bot::Bot player({.seed = 7, .games = 20, .out = stdout});
//   headless::Config config;
//   config.source = &player;
//   headless::run(config, [&] { return kadrix_main(argc, argv); });
//   player.print_total();
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "deaths.h"
#include "enemy_tracker.h"
#include "field.h"
#include "planner.h"
#include "platform/input_source.h"
#include "random.h"
#include "reach.h"
#include "risk.h"

namespace bot {

// What one game, or many, came to.
struct Tally {
  int games = 0;
  int score = 0;
  int level = 0;
  int rounds = 0;
  int clears = 0;
  int deaths = 0;
  int frame = 0;
  int enemy = 0;
  int spark = 0;
  int line = 0;
  int cut = 0;
  Tally& operator+=(const Tally& other);
  void count(Death death);
};

// "LABEL score S level L rounds R clears C deaths D (frame F enemy E spark K
// line T cut U)"; the label is "game N:" or "total:".
std::string format_tally(const std::string& label, const Tally& tally);

struct BotConfig {
  uint64_t seed = 1;
  int games = 1;
  std::FILE* out = nullptr;  // where each game's line goes; nullptr: nowhere
};

class Bot : public InputSource {
 public:
  explicit Bot(const BotConfig& config);
  void at_time(int64_t now_ms) override;
  int64_t next_typed(int64_t now_ms) override;

  const Tally& total() const { return total_; }
  void print_total() const;

 private:
  enum class Answer { None, Name, Space, Esc };
  enum class Phase { None, Walk, Cut };
  struct Outcome {
    Node next;
    bool cutting = false;
    bool moves = false;
    bool completes = false;
    bool dies = false;
  };

  // Screens and rounds (bot.cpp).
  void answer();
  void begin_round();
  void end_round();
  void finish_game();

  // Play (bot_play.cpp).
  void play_frame();
  bool find_player();
  Outcome foresee(Node from, bool cutting, int dir) const;
  int choose(const Outcome& pending);
  int choose_on_network(Node at);
  int choose_while_cutting(Node at);
  int begin_cut(Node at);
  int way_out(Node at);
  bool plan_from(Node at);
  int plan_nodes(Node* out) const;
  bool plan_still_safe();
  bool clear_still_worth();
  double risk_limit() const;
  int level_guess() const;
  bool cut_still_safe(Node at, int remaining);
  bool still_as_checked() const;
  bool checked(bool safe);
  bool nodes_safe(const Node* nodes, int count, int need);
  bool reroute(Node at);
  int idle_step(Node at);
  int stroll(Node at);
  void hold(int dir);

  BotConfig config_;
  Random rng_;
  Tally game_;
  Tally total_;

  // Answers to the screens that wait for a key.
  Answer answer_ = Answer::None;
  int answer_key_ = -1;  // the key pressed for an answer, let go at the next call

  // The clock as the bot saw it.
  int64_t last_call_ms_ = 0;
  int64_t frame_wait_ms_ = -1;
  bool in_round_ = false;

  // The player and the keys.
  Node player_;             // where the step sensed this frame leaves it
  bool cutting_ = false;    // and whether it is cutting then
  int held_ = DIR_NONE;     // the direction key held
  int pending_ = DIR_NONE;  // the step the game senses next
  int missed_frames_ = 0;
  int idle_frames_ = 0;
  int last_idle_ = DIR_NONE;
  bool step_kills_ = false;  // the step sensed this frame runs into death
  Death step_death_ = Death::Frame;
  Node line_[MAX_STEPS];  // the nodes of the line being cut
  int line_count_ = 0;
  Node scratch_[2 * MAX_STEPS];  // the nodes a check looks at

  // What it intends.
  Phase phase_ = Phase::None;
  Plan plan_;
  int step_ = 0;
  int frames_since_plan_ = 0;
  int frames_since_screen_ = 0;
  int replan_after_ = 0;
  int stuck_frames_ = 0;  // without a safe capture
  int waited_ = 0;
  int trapped_frames_ = 0;
  bool giving_up_ = false;
  int frame_count_ = 0;
  int plan_serial_ = 0;    // a new one with every plan
  int checked_plan_ = -1;  // the plan last found safe, and when
  int checked_frame_ = 0;

  EnemyTracker tracker_;
  Reach reach_;
  Planner planner_;
  Risk risk_;
};

}  // namespace bot
