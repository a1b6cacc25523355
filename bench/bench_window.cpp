// The desktop game's frames in a real window: kadrix plays 10 s of a round
// on a virtual X screen (Xvfb, drawn by SDL's software renderer) and notes
// every wait and every present (KADRIX_TIMING_LOG). The counters say how
// long a frame of play lasted (one 50 ms wait and the game's own work, from
// the end of one wait to the end of the next), how late the waits came back,
// how long the game's work between two waits took, and what a present cost.
//
// BM_window_watch: kadrix --watch of ten minutes of the bot's play: jumps
// on screen and the frame rate at 16 times.
//
// Needs Xvfb and xdotool; the cases are skipped without them.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(KADRIX_GAME_PATH)

constexpr int PLAY_SECONDS = 10;

bool have_program(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs a shell command line; true when it succeeded.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// A child process started with execvp in `dir`, with these variables added
// to the environment; its output goes to `out`.
pid_t start(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& dir, const std::string& out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.c_str()) != 0) _exit(127);
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  unsetenv("WAYLAND_DISPLAY");
  if (std::freopen(out.c_str(), "w", stdout) == nullptr) _exit(127);
  dup2(STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Waits up to `seconds` for the child to end by itself.
bool ended_within(pid_t pid, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts a virtual 1920 x 1080 X screen and makes it this process's DISPLAY;
// its number goes to `display`. Returns its process, or 0 with the case
// skipped when it did not start.
pid_t open_screen(benchmark::State& state, std::string& display) {
  int display_pipe[2];
  if (pipe(display_pipe) != 0) {
    state.SkipWithError("Xvfb did not start");
    return 0;
  }
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    close(display_pipe[0]);
    const std::string fd = std::to_string(display_pipe[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(display_pipe[1]);
  char number[16] = {};
  const ssize_t got = read(display_pipe[0], number, sizeof number - 1);
  close(display_pipe[0]);
  if (got <= 0) {
    stop(xvfb);
    state.SkipWithError("Xvfb did not start");
    return 0;
  }
  display = ":" + std::string(number, std::strlen(number) - 1);
  setenv("DISPLAY", display.c_str(), 1);
  return xvfb;
}

// What both cases need before the game starts: Xvfb and xdotool on the
// machine, and a scratch folder with the game's runtime and data folders.
// Its path, or "" with the case skipped.
std::string prepare(benchmark::State& state) {
  if (!have_program("Xvfb") || !have_program("xdotool")) {
    state.SkipWithError("Xvfb and xdotool are needed (apt-get install xvfb xdotool)");
    return {};
  }
  char dir_template[] = "/tmp/kadrix-bench-XXXXXX";
  const char* made = mkdtemp(dir_template);
  if (made == nullptr) {
    state.SkipWithError("no scratch directory");
    return {};
  }
  const std::string dir = made;
  shell("mkdir -p -m 700 " + dir + "/runtime " + dir + "/data/kadrix");
  return dir;
}

struct Note {
  std::string what;
  int ms = 0;
  double start = 0;  // ms
  double end = 0;
};

std::vector<Note> read_log(const std::string& path) {
  std::vector<Note> notes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Note note;
    long long start = 0;
    long long end = 0;
    fields >> note.what;
    if (note.what == "wait") fields >> note.ms;
    fields >> start >> end;
    note.start = static_cast<double>(start) / 1000.0;
    note.end = static_cast<double>(end) / 1000.0;
    notes.push_back(note);
  }
  return notes;
}

// Plays PLAY_SECONDS of a round: state.range(0) 1 for a window the size of
// the screen, drawn as full screen draws it (1728 x 1080, sharp scaling; the
// X server has no window manager that could make a window full screen),
// state.range(1) 1 with SHIFT held (10 ms frames).
void BM_window_play(benchmark::State& state) {
  const bool screen_sized = state.range(0) != 0;
  const bool fast = state.range(1) != 0;
  const std::string dir = prepare(state);
  if (dir.empty()) return;
  // A 1920 x 1080 screen, as most players have.
  std::string display;
  const pid_t xvfb = open_screen(state, display);
  if (xvfb <= 0) return;
  const std::string log = dir + "/timing.log";
  const pid_t game =
      start({KADRIX_GAME_PATH, "Bob"},
            {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + dir + "/runtime",
             "XDG_DATA_HOME=" + dir + "/data", "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
             "SDL_AUDIODRIVER=dummy", "KADRIX_TIMING_LOG=" + log},
            dir, dir + "/out");
  bool window = false;
  for (int i = 0; i < 300 && !window; ++i) {
    window = shell("xdotool search --name '^KADRIX$' >/dev/null 2>&1");
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string focus = "xdotool search --name '^KADRIX$' windowfocus --sync >/dev/null 2>&1";
  if (!window || !shell(focus)) {
    stop(game);
    stop(xvfb);
    state.SkipWithError("the game's window did not open");
    return;
  }
  if (screen_sized) {
    shell("xdotool search --name '^KADRIX$' windowmove --sync 0 0 windowsize --sync 1920 1080");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  shell("xdotool key space");
  if (fast) shell("xdotool keydown shift");
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::seconds(PLAY_SECONDS));
    state.SetIterationTime(PLAY_SECONDS);
  }
  if (fast) shell("xdotool keyup shift");
  // STOP ends the game; the log is written on the way out.
  shell("xdotool keydown F12 sleep 0.3 keyup F12");
  if (!ended_within(game, 5)) stop(game);
  stop(xvfb);

  const std::vector<Note> notes = read_log(log);
  const int frame_ms = fast ? 10 : 50;
  std::vector<double> frames;
  double late_worst = 0;
  double work_worst = 0;
  for (size_t i = 1; i < notes.size(); ++i) {
    const Note& wait = notes[i];
    if (wait.what != "wait" || wait.ms != frame_ms) continue;
    late_worst = std::max(late_worst, wait.end - wait.start - wait.ms);
    // The wait before it, presents in between skipped.
    size_t j = i - 1;
    while (j > 0 && notes[j].what == "present") --j;
    if (notes[j].what != "wait") continue;
    work_worst = std::max(work_worst, wait.start - notes[j].end);
    if (notes[j].ms == frame_ms) frames.push_back(wait.end - notes[j].end);
  }
  double present_total = 0;
  double present_worst = 0;
  int presents = 0;
  for (const Note& note : notes) {
    if (note.what != "present") continue;
    ++presents;
    present_total += note.end - note.start;
    present_worst = std::max(present_worst, note.end - note.start);
  }
  if (frames.size() < 10) {
    state.SkipWithError(
        ("too few frames noted; the game said: " + read_text(dir + "/out")).c_str());
    shell("rm -rf " + dir);
    return;
  }
  double sum = 0;
  double squares = 0;
  int off_aim = 0;
  int gaps = 0;
  for (const double f : frames) {
    sum += f;
    squares += f * f;
    if (std::abs(f - frame_ms) > 0.5) ++off_aim;
    if (f > frame_ms + 10) ++gaps;
  }
  const double n = static_cast<double>(frames.size());
  const double mean = sum / n;
  state.counters["frames"] = n;
  state.counters["frame_mean_ms"] = mean;
  state.counters["frame_sd_ms"] = std::sqrt(std::max(0.0, squares / n - mean * mean));
  state.counters["frame_min_ms"] = *std::min_element(frames.begin(), frames.end());
  state.counters["frame_max_ms"] = *std::max_element(frames.begin(), frames.end());
  state.counters["frames_off_0.5ms"] = off_aim;
  state.counters["gaps_over_10ms_late"] = gaps;
  state.counters["wait_late_max_ms"] = late_worst;
  state.counters["work_max_ms"] = work_worst;
  state.counters["presents"] = presents;
  state.counters["present_mean_ms"] = presents > 0 ? present_total / presents : 0;
  state.counters["present_max_ms"] = present_worst;
  shell("rm -rf " + dir);
}

BENCHMARK(BM_window_play)
    ->ArgNames({"screen_sized", "shift"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// kadrix --watch of ten minutes of the bot's play (recorded first by
// kadrix-headless --bot 1 --until 600000), its notes in KADRIX_WATCH_LOG:
// how long a jump to the end takes until its picture is on screen, how long
// each of 20 jumps back and forth across the recording takes when asked for
// at 20 a second (a scrub bar dragged), and how many pictures a second
// playing at 16 times shows.
void BM_window_watch(benchmark::State& state) {
  const std::string dir = prepare(state);
  if (dir.empty()) return;
  const std::string game_path = KADRIX_GAME_PATH;
  const std::string headless = game_path.substr(0, game_path.find_last_of('/')) + "/kadrix-headless";
  shell("cd " + dir + " && '" + headless +
        "' --bot 1 --until 600000 --record ten.rec >/dev/null 2>&1");
  std::string display;
  const pid_t xvfb = open_screen(state, display);
  if (xvfb <= 0) return;
  const std::string log = dir + "/watch.log";
  const pid_t game = start({KADRIX_GAME_PATH, "--watch", dir + "/ten.rec"},
                           {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + dir + "/runtime",
                            "XDG_DATA_HOME=" + dir + "/data", "TMPDIR=" + dir,
                            "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent",
                            "SDL_AUDIODRIVER=dummy", "KADRIX_WATCH_LOG=" + log},
                           dir, dir + "/out");
  const std::string focus =
      "xdotool search --name '^KADRIX - watching' windowfocus --sync >/dev/null 2>&1";
  bool window = false;
  for (int i = 0; i < 300 && !window; ++i) {
    window = shell(focus);
    if (!window) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!window) {
    stop(game);
    stop(xvfb);
    state.SkipWithError("the watcher's window did not open");
    return;
  }
  const auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  for (auto _ : state) {
    pause(500);
    shell("xdotool key space End");
    pause(500);
    shell("xdotool key Home");
    pause(500);
    // Twenty jumps of a minute, 50 ms apart: out to the end and back.
    shell("xdotool key --delay 50 shift+Right shift+Right shift+Right shift+Right shift+Right "
          "shift+Right shift+Right shift+Right shift+Right shift+Right shift+Left shift+Left "
          "shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left shift+Left");
    pause(500);
    shell("xdotool key Home Up Up Up Up space");
    pause(4000);
    state.SetIterationTime(1);
  }
  shell("xdotool key Escape");
  if (!ended_within(game, 5)) stop(game);
  stop(xvfb);

  // The notes: "jump FROM TO US", "shown US MS", "speed X".
  std::ifstream in(log);
  std::string line;
  std::vector<double> jumps;
  std::vector<double> shown_at;  // real ms of each picture shown at 16 times
  bool sixteen = false;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string what;
    fields >> what;
    if (what == "jump") {
      long long from = 0;
      long long to = 0;
      long long us = 0;
      fields >> from >> to >> us;
      jumps.push_back(static_cast<double>(us) / 1000.0);
    } else if (what == "speed") {
      std::string speed;
      fields >> speed;
      sixteen = speed == "x16";
    } else if (what == "shown" && sixteen) {
      long long us = 0;
      fields >> us;
      shown_at.push_back(static_cast<double>(us) / 1000.0);
    }
  }
  // The jumps: the first picture, the end, the start, then the sweep, then
  // the start again.
  if (jumps.size() < 24 || shown_at.size() < 30) {
    state.SkipWithError(("too few notes; the game said: " + read_text(dir + "/out")).c_str());
    shell("rm -rf " + dir);
    return;
  }
  state.counters["jump_to_end_ms"] = jumps[1];
  double sweep_total = 0;
  double sweep_worst = 0;
  for (size_t i = 3; i < 23; ++i) {
    sweep_total += jumps[i];
    sweep_worst = std::max(sweep_worst, jumps[i]);
  }
  state.counters["sweep_jump_mean_ms"] = sweep_total / 20;
  state.counters["sweep_jump_max_ms"] = sweep_worst;
  // Playing at 16 times, after the jump home settles.
  const double seconds = (shown_at.back() - shown_at.front()) / 1000.0;
  state.counters["fps_at_16x"] = seconds > 0 ? static_cast<double>(shown_at.size() - 1) / seconds : 0;
  shell("rm -rf " + dir);
}
BENCHMARK(BM_window_watch)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

#endif

}  // namespace
