// The bot: the screens that wait for a key, the rounds, and the steps of play.
#include "bot.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/console.h"
#include "platform/keyboard.h"

namespace bot {

namespace {

constexpr const char* NAME = "BOT\r";
constexpr int FLASH_COLOUR = 15;  // the field's black shows white at a death or a clear
// Frames between plans when the last one found nothing.
constexpr int NOTHING_FOUND_FRAMES = 8;
// Frames the planner's reading of the screen is trusted.
constexpr int SCREEN_FRAMES = 120;
// Frames the bot waits at the start of a cut that shuts the enemy in for
// a moment when it is safe enough.
constexpr int MAX_WAIT_FRAMES = 40;
// The chance of dying it takes to shut the enemy in; more, the longer no
// safe capture is left.
constexpr double BASE_CLEAR_RISK = 0.08;
constexpr double STUCK_RISK_RATE = 0.0005;
constexpr double MAX_CLEAR_RISK = 0.35;
// Frames without a safe capture or a cut worth its risk after which the bot
// gives the round up.
constexpr int GIVE_UP_FRAMES = 3000;
// Frames a bot shut in on its line waits for a way out, looking again every
// few frames, before it gives the round up.
constexpr int TRAPPED_FRAMES = 400;
constexpr int TRAPPED_RETRY_FRAMES = 8;
// Steps of margin kept while a cut runs; it was planned with more.
constexpr int RUNNING_MARGIN = 1;
constexpr int PLAN_HORIZON = 400;

constexpr int DIR_KEYS[4] = {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP};

// The round's screen: the outer rectangle round the margin.
bool play_screen() {
  return pixel(0, 50) == COLOR_EDGE && pixel(GFX_WIDTH - 1, GFX_HEIGHT - 1) == COLOR_EDGE;
}

bool flashing() { return gfx_palette_colour(0) == FLASH_COLOUR; }

// The tally marks every grid point, the top left one first.
bool tallying() { return pixel(NODE_X0, NODE_Y0) == COLOR_TALLY; }

// True when the console shows `text` from column `column` of `row`.
bool console_shows(int row, int column, std::string_view text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const int c = column + static_cast<int>(k);
    if (c > CON_COLUMNS) return false;
    if (con_cell(c, row).code != static_cast<unsigned char>(text[k])) return false;
  }
  return true;
}

bool console_row_has(int row, std::string_view text) {
  for (int column = 1; column + static_cast<int>(text.size()) - 1 <= CON_COLUMNS; ++column) {
    if (console_shows(row, column, text)) return true;
  }
  return false;
}

bool ranking_shown() {
  return console_shows(22, 29, "REPLAY=SPACE") || console_shows(23, 29, "REPLAY=SPACE");
}

bool name_asked() {
  for (int row = 1; row <= 8; ++row) {
    if (console_row_has(row, "0123456789")) return true;
  }
  return false;
}

// The console row as plain text; characters outside ASCII read '?'.
std::string console_row(int row) {
  std::string text;
  for (int column = 1; column <= CON_COLUMNS; ++column) {
    const uint16_t code = con_cell(column, row).code;
    text += code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '?';
  }
  return text;
}

// The last three words of a ranking row are score, level and date.
void read_ranking_row(int row, int& score, int& level) {
  std::string words[3];
  int found = 0;
  const std::string text = console_row(row);
  size_t end = text.find_last_not_of(' ');
  while (found < 3 && end != std::string::npos) {
    const size_t start = text.find_last_of(' ', end);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    words[found++] = text.substr(from, end - from + 1);
    if (start == std::string::npos) break;
    end = text.find_last_not_of(' ', start);
  }
  if (found == 3) {
    level = std::atoi(words[1].c_str());
    score = std::atoi(words[2].c_str());
  }
}

bool same(Node a, Node b) { return a.i == b.i && a.j == b.j; }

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

std::string format_tally(const std::string& label, const Tally& t) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s score %d level %d rounds %d clears %d deaths %d (frame %d enemy %d spark %d "
                "line %d cut %d)",
                label.c_str(), t.score, t.level, t.rounds, t.clears, t.deaths, t.frame, t.enemy,
                t.spark, t.line, t.cut);
  return text;
}

static bool trace_on() {
  static bool on = std::getenv("BOT_TRACE") != nullptr;
  return on;
}
static long g_plans = 0, g_frames = 0, g_reroutes = 0;
Bot::Bot(const BotConfig& config) : config_(config), rng_(config.seed) {}

void Bot::print_total() const {
  if (trace_on())
    std::fprintf(stderr, "frames %ld plans %ld reroutes %ld\n", g_frames, g_plans, g_reroutes);
  if (config_.out == nullptr) return;
  std::fprintf(config_.out, "%s\n", format_tally("total:", total_).c_str());
  std::fflush(config_.out);
}

// --- the screens that wait for a key --------------------------------------

int64_t Bot::next_typed(int64_t now_ms) {
  if (ranking_shown()) {
    if (in_round_) end_round();
    finish_game();
    answer_ = total_.games >= config_.games ? Answer::Esc : Answer::Space;
  } else if (name_asked()) {
    answer_ = Answer::Name;
  } else {
    // The title, or anything else that waits: SPACE goes on.
    answer_ = Answer::Space;
  }
  return now_ms;
}

void Bot::answer(int64_t) {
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

void Bot::finish_game() {
  // The ranking shows the game on the highlighted row, or on the "Out of
  // Lank" line when it did not enter.
  int row = 21;
  for (int place = 0; place < 10; ++place) {
    if (pixel(152, 144 + 16 * place) == COLOR_TALLY) row = 10 + place;
  }
  read_ranking_row(row, game_.score, game_.level);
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
  answer(now_ms);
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
  if (delta != frame_wait_ms_) return;
  play_frame();
}

void Bot::begin_round() {
  if (trace_on())
    std::fprintf(stderr, "%lld round begins, wait %lld\n", (long long)last_call_ms_,
                 (long long)frame_wait_ms_);
  in_round_ = true;
  ++game_.rounds;
  tracker_.reset();
  phase_ = Phase::None;
  cutting_ = false;
  pending_ = DIR_NONE;
  held_ = DIR_NONE;
  line_count_ = 0;
  missed_frames_ = 0;
  idle_frames_ = rng_.below(8);
  player_ = {-1, -1};
  step_death_known_ = false;
  frames_since_screen_ = SCREEN_FRAMES;
  stuck_frames_ = 0;
  replan_after_ = 0;
  waited_ = 0;
  giving_up_ = false;
  trapped_frames_ = 0;
}

void Bot::end_round() {
  if (trace_on())
    std::fprintf(stderr, "%lld round ends, stuck %d attempts %d\n", (long long)last_call_ms_,
                 stuck_frames_, attempts_);
  in_round_ = false;
  hold(DIR_NONE);
  if (pixel(10, GFX_HEIGHT / 2) == COLOR_CLAIMED) {
    // The capture that shut the enemy in leaves the frame claimed.
    ++game_.clears;
    return;
  }
  ++game_.deaths;
  switch (step_death_known_ ? step_death_ : classify_death()) {
    case Death::Frame:
      ++game_.frame;
      break;
    case Death::Enemy:
      ++game_.enemy;
      break;
    case Death::Spark:
      ++game_.spark;
      break;
    case Death::Line:
      ++game_.line;
      break;
    case Death::Cut:
      ++game_.cut;
      break;
  }
}

// The death circle is drawn round the point of death; what lay next to it,
// and where the player and the enemy were, tell what killed.
Death Bot::classify_death() const {
  int min_x = GFX_WIDTH, max_x = -1, min_y = GFX_HEIGHT, max_y = -1;
  const uint8_t* plane = gfx_pixels();
  for (int y = 0; y < GFX_HEIGHT; ++y) {
    const uint8_t* row = plane + y * GFX_WIDTH;
    for (int x = 0; x < GFX_WIDTH; ++x) {
      if (row[x] != COLOR_TALLY) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
    }
  }
  if (max_x < 0) return Death::Enemy;
  // The circle's radius is 12; near the surface's edge only one side shows.
  const int cx = min_x > 0 ? min_x + 12 : max_x - 12;
  const int cy = min_y > 0 ? min_y + 12 : max_y - 12;
  if (cx == NODE_X0 - 4 || cx == node_px(NODES_X) || cy == NODE_Y0 - 4 || cy == node_py(NODES_Y)) {
    return Death::Frame;
  }

  const bool on_node = (cx - NODE_X0) % 4 == 0 && (cy - NODE_Y0) % 4 == 0;
  const int i = (cx - NODE_X0) / 4;
  const int j = (cy - NODE_Y0) / 4;
  auto edge_at = [](int x, int y) {
    return x >= 0 && y >= 0 && x < GFX_WIDTH && y < GFX_HEIGHT && pixel(x, y) == COLOR_EDGE;
  };
  // A spark's line runs along rows and columns; the enemy's chain along
  // diagonals, and its head looks at the node at its corner.
  bool line_beside = false;
  for (int d = 0; d < 4; ++d) {
    if (edge_at(cx + 2 * STEP_X[d], cy + 2 * STEP_Y[d])) line_beside = true;
  }
  bool chain_beside = false;
  for (int d = 0; d < 4; ++d) {
    if (edge_at(cx + 2 * DIAG_X[d], cy + 2 * DIAG_Y[d])) chain_beside = true;
  }
  bool head_beside = false;
  if (on_node) {
    for (const Head& h : tracker_) {
      if ((h.a == i || h.a == i + 1) && (h.b == j || h.b == j + 1)) head_beside = true;
    }
  }
  const bool by_enemy = on_node && (head_beside || (chain_beside && !line_beside));
  // The player's own cell: the enemy or a spark ran into it. Anywhere else
  // it was the line being cut.
  if (player_.i >= 0 && cx == node_px(player_.i) && cy == node_py(player_.j)) {
    return by_enemy ? Death::Enemy : Death::Spark;
  }
  return by_enemy ? Death::Cut : Death::Spark;
}

// The step about to be taken runs into the frame's colour: the frame
// itself, the enemy's chain (its links lie on nodes, between faces in its
// colour) or a spark's line (along rows and columns, arms too).
Death Bot::step_death(Node from, int dir) const {
  const Node to{from.i + STEP_X[dir], from.j + STEP_Y[dir]};
  if (!node_inside(to.i, to.j)) return Death::Frame;
  if (arm_colour(from.i, from.j, dir) == COLOR_EDGE) return Death::Line;
  for (int d = 0; d < 4; ++d) {
    if (d == opposite(dir)) continue;
    const int i = to.i + STEP_X[d];
    const int j = to.j + STEP_Y[d];
    if (node_inside(i, j) && arm_colour(to.i, to.j, d) == COLOR_EDGE) return Death::Line;
  }
  for (int d = 0; d < 4; ++d) {
    const int a = DIAG_X[d] > 0 ? to.i + 1 : to.i;
    const int b = DIAG_Y[d] > 0 ? to.j + 1 : to.j;
    if (face_colour(a, b) == COLOR_EDGE) return Death::Enemy;
  }
  return Death::Line;
}

// --- play ------------------------------------------------------------------

bool Bot::find_player() {
  if (player_.i >= 0) {
    for (int dj = -1; dj <= 1; ++dj) {
      for (int di = -1; di <= 1; ++di) {
        const int i = player_.i + di;
        const int j = player_.j + dj;
        if (node_inside(i, j) && node_colour(i, j) == COLOR_PLAYER) {
          player_ = {i, j};
          return true;
        }
      }
    }
    // Not at its place: this is no frame's wait, unless it keeps missing.
    if (++missed_frames_ < 3) return false;
  }
  for (int j = 0; j < NODES_Y; ++j) {
    for (int i = 0; i < NODES_X; ++i) {
      if (node_colour(i, j) == COLOR_PLAYER) {
        player_ = {i, j};
        missed_frames_ = 0;
        phase_ = Phase::None;
        return true;
      }
    }
  }
  return false;
}

void Bot::play_frame() {
  ++g_frames;
  const Node expected = player_;
  if (!find_player()) return;
  missed_frames_ = 0;
  if (!same(player_, expected) && expected.i >= 0) {
    // Not where the last step should have left it: start afresh.
    phase_ = Phase::None;
  }
  tracker_.update();
  ++frames_since_plan_;
  ++frames_since_screen_;

  const Outcome pending = foresee(player_, cutting_, pending_);
  step_death_known_ = pending.dies;
  if (pending.dies) step_death_ = step_death(player_, pending_);
  if (pending.cutting && pending.moves && line_count_ < MAX_STEPS)
    line_[line_count_++] = pending.next;
  if (pending.completes) {
    line_count_ = 0;
    phase_ = Phase::None;
    frames_since_screen_ = SCREEN_FRAMES;
  }

  const int next = choose(pending);
  hold(next);
  player_ = pending.next;
  cutting_ = pending.cutting;
  if (!cutting_) line_count_ = 0;
  pending_ = next;
}

// What the step sensed this frame does, read off the screen as it stands
// now: nothing moves between the frame's wait and the player's step.
Bot::Outcome Bot::foresee(Node from, bool cutting, int dir) const {
  Outcome o;
  o.next = from;
  o.cutting = cutting;
  if (dir == DIR_NONE) return o;
  const Node to{from.i + STEP_X[dir], from.j + STEP_Y[dir]};
  const int arm = arm_colour(from.i, from.j, dir);
  const int far = node_colour(to.i, to.j);
  if (arm == COLOR_EDGE || far == COLOR_EDGE || !node_inside(to.i, to.j)) {
    o.dies = true;
    return o;
  }
  if (far == COLOR_CUT || arm == COLOR_CUT) return o;
  o.moves = true;
  o.next = to;
  if (!cutting) {
    if (far == COLOR_CLAIMED) return o;
    o.cutting = far == COLOR_EMPTY;
    o.completes = !o.cutting;
    return o;
  }
  if (far != COLOR_EMPTY) {
    o.completes = true;
    o.cutting = false;
  }
  return o;
}

int Bot::choose(const Outcome& pending) {
  if (pending.dies) return DIR_NONE;
  if (pending.completes) {
    // The line becomes claimed: stepping back onto it is a walk whatever the
    // capture takes.
    return opposite(pending_);
  }
  if (pending.cutting) return choose_while_cutting(pending.next);
  return choose_on_network(pending.next);
}

int Bot::choose_on_network(Node at) {
  if (!tracker_.found() || idle_frames_ > 0) {
    if (idle_frames_ > 0) --idle_frames_;
    return idle_step(at);
  }
  if (phase_ == Phase::Walk && step_ < plan_.walk.count) {
    const int dir = plan_.walk.dir[step_];
    const Outcome o = foresee(at, false, dir);
    if (o.moves && !o.cutting && (plan_.clears || plan_still_safe(at))) {
      ++step_;
      return dir;
    }
    phase_ = Phase::None;
  }
  if (phase_ == Phase::Walk && step_ == plan_.walk.count && !same(at, plan_.start)) {
    phase_ = Phase::None;
  }
  if (phase_ == Phase::Walk) {
    // At the start of the cut: go when it is still as good as planned.
    if (plan_.clears ? clear_still_worth(at) : plan_still_safe(at)) return begin_cut(at);
    if (plan_.clears && ++waited_ < MAX_WAIT_FRAMES) return idle_step(at);
    phase_ = Phase::None;
  }
  if (frames_since_plan_ < replan_after_) return idle_step(at);
  if (!plan_from(at)) {
    if (trace_on() && stuck_frames_ % 500 == 0)
      std::fprintf(stderr, "%lld stuck %d limit %.2f\n", (long long)last_call_ms_, stuck_frames_,
                   risk_limit());
    ++stuck_frames_;
    replan_after_ = NOTHING_FOUND_FRAMES;
    return idle_step(at);
  }
  replan_after_ = 0;
  phase_ = Phase::Walk;
  step_ = 0;
  waited_ = 0;
  return choose_on_network(at);
}

int Bot::begin_cut(Node at) {
  const int dir = plan_.cut.dir[0];
  if (giving_up_) {
    phase_ = Phase::Cut;
    step_ = 1;
    return dir;
  }
  const Node first{at.i + STEP_X[dir], at.j + STEP_Y[dir]};
  if (!foresee(at, false, dir).cutting) {
    // The screen has changed under the plan.
    phase_ = Phase::None;
    frames_since_screen_ = SCREEN_FRAMES;
    return idle_step(at);
  }
  if (tracker_.may_paint_next(first.i, first.j)) return idle_step(at);
  phase_ = Phase::Cut;
  step_ = 1;
  if (plan_.clears) ++attempts_;
  return dir;
}

// The nodes the plan's cut paints, from its start.
int Bot::plan_nodes(Node* out) const {
  int count = 0;
  Node n = plan_.start;
  for (int k = 0; k + 1 < plan_.cut.count; ++k) {
    n = {n.i + STEP_X[plan_.cut.dir[k]], n.j + STEP_Y[plan_.cut.dir[k]]};
    out[count++] = n;
  }
  return count;
}

bool Bot::plan_still_safe(Node) {
  // Far from the start the enemy may yet be anywhere; the cut is weighed
  // when the walk is nearly done.
  const int walk = plan_.walk.count - step_;
  if (walk > trusted_walk(walk)) return true;
  Node nodes[MAX_STEPS];
  const int count = plan_nodes(nodes);
  return nodes_safe(nodes, count, walk + plan_.cut.count + RUNNING_MARGIN + 1);
}

bool Bot::clear_still_worth(Node) {
  if (giving_up_) return true;
  Node nodes[MAX_STEPS];
  const int count = plan_nodes(nodes);
  risk_.begin();
  for (int k = 0; k < count; ++k) risk_.add(nodes[k], k + 1);
  const double p = risk_.death_chance(tracker_, plan_.cut.count, level_guess(), rng_, 64);
  return p <= risk_limit();
}

double Bot::risk_limit() const {
  const int frames = stuck_frames_ * NOTHING_FOUND_FRAMES;
  return std::min(MAX_CLEAR_RISK, BASE_CLEAR_RISK + STUCK_RISK_RATE * frames);
}

int Bot::level_guess() const { return 1 + game_.clears; }

bool Bot::plan_from(Node at) {
  ++g_plans;
  frames_since_plan_ = 0;
  // The screen changes by captures, which the bot makes itself, and now and
  // then by a spark's line or the enemy's chain, which a step checks anyway.
  if (frames_since_screen_ >= SCREEN_FRAMES) {
    planner_.read_screen(player_, COLOR_CLAIMED, line_, 0);
    reach_.read_screen();
    frames_since_screen_ = 0;
  }
  reach_.compute(tracker_, PLAN_HORIZON);
  planner_.set_enemy(reach_, tracker_);
  Plan clear;
  if (planner_.plan_clear(at, rng_, risk_, level_guess(), risk_limit(), clear)) {
    plan_ = clear;
    return true;
  }
  if (planner_.plan_capture(at, rng_, plan_)) {
    stuck_frames_ = 0;
    return true;
  }
  // A round with no capture left and no chance to shut the enemy in: the
  // bot ends it against the frame, as a player gives up.
  if (stuck_frames_ >= GIVE_UP_FRAMES / NOTHING_FOUND_FRAMES && planner_.plan_give_up(at, plan_)) {
    plan_.clears = true;  // no safety checks on the way
    giving_up_ = true;
    return true;
  }
  return false;
}

int Bot::choose_while_cutting(Node at) {
  if (giving_up_ && phase_ == Phase::Cut && step_ < plan_.cut.count) return plan_.cut.dir[step_++];
  if (phase_ == Phase::Cut && step_ < plan_.cut.count) {
    const int remaining = plan_.cut.count - step_;
    const int dir = plan_.cut.dir[step_];
    const Node to{at.i + STEP_X[dir], at.j + STEP_Y[dir]};
    const int arm = arm_colour(at.i, at.j, dir);
    const int far = node_colour(to.i, to.j);
    const bool open = arm == COLOR_EMPTY && (far == COLOR_EMPTY || far == COLOR_CLAIMED);
    if (open && !tracker_.may_paint_next(to.i, to.j) &&
        (plan_.clears || cut_still_safe(at, remaining))) {
      ++step_;
      trapped_frames_ = 0;
      return dir;
    }
  }
  // Shut in by the line itself, spark lines and the frame, the bot looks
  // for a way out now and then, and at last gives the round up.
  if (trapped_frames_ % TRAPPED_RETRY_FRAMES == 0 && reroute(at)) {
    trapped_frames_ = 0;
    phase_ = Phase::Cut;
    step_ = 1;
    return plan_.cut.dir[0];
  }
  phase_ = Phase::None;
  if (++trapped_frames_ < TRAPPED_FRAMES) return DIR_NONE;
  int way_out = DIR_NONE;
  for (int dir = 0; dir < 4; ++dir) {
    const Outcome o = foresee(at, true, dir);
    if (o.dies && (way_out == DIR_NONE || !node_inside(at.i + STEP_X[dir], at.j + STEP_Y[dir]))) {
      way_out = dir;
    }
  }
  return way_out;
}

// True while no node of the line, drawn or to come, can be looked at by the
// enemy before the step that completes it.
bool Bot::cut_still_safe(Node at, int remaining) {
  Node nodes[2 * MAX_STEPS];
  int count = 0;
  for (int k = 0; k < line_count_; ++k) nodes[count++] = line_[k];
  Node n = at;
  for (int k = step_; k < plan_.cut.count - 1; ++k) {
    n = {n.i + STEP_X[plan_.cut.dir[k]], n.j + STEP_Y[plan_.cut.dir[k]]};
    nodes[count++] = n;
  }
  return nodes_safe(nodes, count, remaining + RUNNING_MARGIN);
}

// True when no head can look at any of the nodes within `need` steps.
bool Bot::nodes_safe(const Node* nodes, int count, int need) {
  if (count == 0) return true;
  int lo_i = nodes[0].i, hi_i = nodes[0].i, lo_j = nodes[0].j, hi_j = nodes[0].j;
  for (int k = 1; k < count; ++k) {
    lo_i = std::min(lo_i, nodes[k].i);
    hi_i = std::max(hi_i, nodes[k].i);
    lo_j = std::min(lo_j, nodes[k].j);
    hi_j = std::max(hi_j, nodes[k].j);
  }
  // The faces at the corners of the box's nodes; a head that far away needs
  // at least that many steps.
  bool near = false;
  for (const Head& h : tracker_) {
    const int dx = std::max({0, lo_i - h.a, h.a - (hi_i + 1)});
    const int dy = std::max({0, lo_j - h.b, h.b - (hi_j + 1)});
    if (std::max(dx, dy) + 1 <= need) near = true;
  }
  if (!near) return true;
  reach_.compute(tracker_, need + 2);
  for (int k = 0; k < count; ++k) {
    if (reach_.node_time(nodes[k].i, nodes[k].j) <= need) return false;
  }
  return true;
}

bool Bot::reroute(Node at) {
  ++g_reroutes;
  reach_.compute(tracker_, PLAN_HORIZON);
  planner_.read_screen(player_, COLOR_CUT, line_, line_count_);
  frames_since_screen_ = SCREEN_FRAMES;  // read with the line: read again before planning
  planner_.set_enemy(reach_, tracker_);
  Steps steps;
  if (!planner_.escape(at, line_, line_count_, steps) || steps.count == 0) return false;
  plan_.start = at;
  plan_.walk.clear();
  plan_.cut = steps;
  plan_.clears = false;
  return true;
}

// A step that keeps the player on the network and moving, so that it is no
// still target: into a captured region (blocked, it stays), else back and
// forth along the network.
int Bot::idle_step(Node at) {
  for (int dir = 0; dir < 4; ++dir) {
    const int i = at.i + STEP_X[dir];
    const int j = at.j + STEP_Y[dir];
    if (!node_inside(i, j)) continue;
    if (node_colour(i, j) == COLOR_CUT && arm_colour(at.i, at.j, dir) != COLOR_EDGE) return dir;
  }
  int fallback = DIR_NONE;
  for (int k = 0; k < 4; ++k) {
    const int dir = (last_idle_ == DIR_NONE ? k : (opposite(last_idle_) + k) & 3);
    const Outcome o = foresee(at, false, dir);
    if (o.moves && !o.cutting && !o.completes) {
      fallback = dir;
      break;
    }
  }
  last_idle_ = fallback;
  return fallback;
}

void Bot::hold(int dir) {
  if (dir == held_) return;
  if (held_ != DIR_NONE) key_release(DIR_KEYS[held_]);
  if (dir != DIR_NONE) key_press(DIR_KEYS[dir]);
  held_ = dir;
}

}  // namespace bot
