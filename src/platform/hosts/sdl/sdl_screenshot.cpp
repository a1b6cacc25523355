// Screenshots: PrintScreen (where the PC-98 had COPY) saves what the player
// sees, the machine's own 640 x 400 picture whatever the window's size, as
// KADRIX-YYYYMMDD-HHMMSS.png in the game's folder (-2, -3, ... added where
// that name is taken: no file is ever written over).
//
// The game does not wait for the file: the key press copies the picture,
// and a thread of its own encodes and writes it. A screenshot that cannot
// be written is said on the terminal in one line, and play goes on.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/compose.h"
#include "platform/gfx.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "platform/picture.h"

namespace {

// Screenshots taken faster than the disk takes them wait, up to this many.
constexpr size_t MOST_WAITING = 8;
// The numbers tried after a taken name before the screenshot gives up.
constexpr int MOST_SUFFIX = 999;

struct Shot {
  std::vector<uint32_t> pixels;
  std::string stamp;  // YYYYMMDD-HHMMSS, local time, when the key went down
};

std::mutex lock;
std::condition_variable wake;
std::deque<Shot> waiting;
bool closing = false;
std::thread writer;
// The folder the screenshots go to, ending in a slash; empty: the current one.
std::string shots_folder;

void say(const std::string& text) {
  // One call: the line comes out whole beside the game's own output.
  std::fprintf(stderr, "KADRIX: %s\n", text.c_str());
}

// Creates the screenshot's file under the first free name, so that no
// other screenshot (of this game or another) can take it; its name goes
// to `name`. False, with errno saying why, where none could be created.
bool reserve_name(const std::string& stamp, std::string* name) {
  for (int n = 1; n <= MOST_SUFFIX; ++n) {
    *name = "KADRIX-" + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    const int fd = open((shots_folder + *name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      close(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// The folder the screenshots go to, for the player's messages.
std::string folder() {
  if (!shots_folder.empty()) return shots_folder;
  char path[4096];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) + "/" : std::string();
}

void save(const Shot& shot) {
  std::string name;
  if (!reserve_name(shot.stamp, &name)) {
    const int error = errno;
    say("cannot save the screenshot in " + folder() + ": " + std::strerror(error));
    return;
  }
  // The picture goes to a file beside the reserved one and then over it.
  if (!png_write_rgb(shots_folder + name, shot.pixels.data(), GFX_WIDTH, GFX_HEIGHT)) {
    const int error = errno;
    unlink((shots_folder + name).c_str());
    say("cannot save the screenshot " + folder() + name + ": " + std::strerror(error));
  }
}

// The writer thread: takes the waiting screenshots in turn until the
// program ends and none is left.
void write_shots() {
  for (;;) {
    Shot shot;
    {
      std::unique_lock<std::mutex> held(lock);
      wake.wait(held, [] { return closing || !waiting.empty(); });
      if (waiting.empty()) return;
      shot = std::move(waiting.front());
      waiting.pop_front();
    }
    save(shot);
  }
}

std::string stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

void screenshot_take() {
  Shot shot{std::vector<uint32_t>(static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT), stamp_now()};
  compose_frame(shot.pixels.data());
  {
    std::lock_guard<std::mutex> held(lock);
    if (waiting.size() >= MOST_WAITING) {
      say("the screenshots before this one are still being written; it is not taken");
      return;
    }
    waiting.push_back(std::move(shot));
  }
  if (!writer.joinable()) {
    try {
      closing = false;
      writer = std::thread(write_shots);
    } catch (const std::system_error&) {
      // No thread to spare: this one is written at once.
      std::lock_guard<std::mutex> held(lock);
      while (!waiting.empty()) {
        save(waiting.front());
        waiting.pop_front();
      }
      return;
    }
  }
  wake.notify_one();
}

void screenshot_set_folder(const std::string& folder_path) {
  shots_folder = folder_path.empty() || folder_path.back() == '/' ? folder_path : folder_path + "/";
}

void screenshot_close() {
  if (!writer.joinable()) return;
  {
    std::lock_guard<std::mutex> held(lock);
    closing = true;
  }
  wake.notify_one();
  writer.join();
}
