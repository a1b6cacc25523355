// Runs the game's own entry on the headless machine with any list of
// arguments: the input's bytes cut at every zero byte, so names of thousands
// of bytes, bytes that are not UTF-8, numbers far beyond 16 bits and every
// option letter all come in. A name is typed at the prompt and a key at the
// title, and the virtual clock stops the run after three seconds of play, so
// no run ever waits for keys. The run must end as the game ends (0), at the
// time limit (4), or wanting another typed key (3); an invariant check that
// fails (70) or a crash is a find.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "fuzz_support.h"
#include "platform/hosts/headless/headless.h"
#include "shell/shell.h"

namespace {

constexpr size_t MAX_ARGUMENTS = 64;

constexpr char RANKING[] =
    "Taro       120   3  95/03/07\r\nHanako      80   2  95/03/01\r\n"
    "None         0   0  --/--/--\r\n";
constexpr char SUSPEND[] = "Jiro\r\n1500\r\n2\r\n7\r\n";

headless::Config make_config() {
  headless::Config config;
  std::string error;
  fuzz::expect(recording::parse_script("0 type Fuzz\\r\\s", config.script, error),
               "the script parses");
  config.until_ms = 3000;
  config.keep_tones = false;
  return config;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const headless::Config config = make_config();
  const fuzz::ScratchDir scratch;
  // The files as every run finds them: a ranking, and a game to resume.
  fuzz::write_file("KADRIX.SCR", RANKING, sizeof RANKING - 1);
  fuzz::write_file("KADRIX.DAT", SUSPEND, sizeof SUSPEND - 1);

  std::vector<std::string> words{"kadrix"};
  const std::string input(reinterpret_cast<const char*>(data), size);
  // No bytes are no arguments; otherwise every zero byte ends one.
  for (size_t at = 0; size > 0 && at <= input.size() && words.size() <= MAX_ARGUMENTS;) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    words.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  const headless::Result r = headless::run(
      config, [&] { return kadrix_main(static_cast<int>(words.size()), argv.data()); });
  fuzz::expect(r.status == 0 || r.status == headless::STATUS_NO_KEY_LEFT ||
                   r.status == headless::STATUS_UNTIL_REACHED,
               "the run ends as the game, the clock or the typed keys end it");
  fuzz::expect(std::strlen(game.player_name) < PLAYER_NAME_SIZE, "the name fits its buffer");
  fuzz::expect(game.frame_wait >= 1, "a frame waits at least 1 ms");
  return 0;
}
