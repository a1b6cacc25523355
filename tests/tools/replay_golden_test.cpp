// Golden replays: every recording tests/replays/NAME.rec is played again by
// kadrix-headless --replay, and must still end with the status in
// NAME.status, the screen in NAME.png and NAME.txt, the tones in NAME.tones
// and, for every file the game leaves in its folder, NAME.FILE byte for
// byte. With KADRIX_UPDATE_GOLDENS=1 in the environment (what
// scripts/update-goldens.sh does) those files are written anew instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/screen_dump.h"
#include "support/test_files.h"

namespace {

using test_files::read_all;
using test_files::write_all;

const std::string REPLAY_DIR = std::string(KADRIX_TEST_DATA) + "/replays";

// What the runner writes itself; everything else in the folder is the game's.
const std::set<std::string> RUNNER_FILES = {"stdout.txt", "stderr.txt", "shot.png",
                                            "shot.pgm",   "shot.txt",   "tones.txt"};

std::vector<std::string> recording_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(REPLAY_DIR, error)) {
    if (entry.path().extension() == ".rec") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GoldenReplays, TheFolderHoldsRecordingsAndWhatTheyProduceAndNothingStale) {
  const std::vector<std::string> names = recording_names();
  EXPECT_GE(names.size(), 3u) << "the recordings in " << REPLAY_DIR;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(REPLAY_DIR, error)) {
    const std::string file = entry.path().filename().string();
    if (file == "README.md") continue;
    const std::string stem = file.substr(0, file.find('.'));
    EXPECT_TRUE(std::find(names.begin(), names.end(), stem) != names.end())
        << file << " belongs to no recording";
  }
}

class GoldenReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenReplay, EndsAsItsGoldenFilesSay) {
  const std::string name = GetParam();
  const std::string dir = ::testing::TempDir() + "kadrix_golden_replay_" + name;
  ASSERT_TRUE(test_files::fresh_dir(dir));
  const int status = test_files::run_kadrix_headless(
      dir, {"--replay", REPLAY_DIR + "/" + name + ".rec", "--end", "shot", "--tones", "tones.txt"});

  // What the run produced, under the names of the golden files.
  std::vector<std::pair<std::string, std::string>> produced = {
      {".status", std::to_string(status) + "\n"},
      {".png", read_all(dir + "/shot.png")},
      {".txt", read_all(dir + "/shot.txt")},
      {".tones", read_all(dir + "/tones.txt")},
  };
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string file = entry.path().filename().string();
    if (RUNNER_FILES.count(file) == 0) produced.emplace_back("." + file, read_all(entry.path()));
  }

  const bool update = std::getenv("KADRIX_UPDATE_GOLDENS") != nullptr;
  for (const auto& [suffix, bytes] : produced) {
    const std::string golden = REPLAY_DIR + "/" + name + suffix;
    const std::string then = read_all(golden);
    bool same = bytes == then;
    if (suffix == ".png") {
      // Pictures are the same when they decode to the same pixels, whatever
      // the compressor made of them.
      const screen_dump::Png now_png = screen_dump::read_png(bytes);
      const screen_dump::Png then_png = screen_dump::read_png(then);
      ASSERT_EQ(now_png.error, "") << "the end picture of " << name;
      same = then_png.error.empty() && now_png.width == then_png.width &&
             now_png.height == then_png.height && now_png.pixels == then_png.pixels;
    }
    if (update) {
      // Only what changed is written: another zlib's bytes for the same
      // picture leave the golden files alone.
      if (!same) write_all(golden, bytes);
      continue;
    }
    EXPECT_TRUE(std::filesystem::exists(golden)) << "the run left " << suffix << ", no golden";
    EXPECT_TRUE(same) << "tests/replays/" << name << suffix
                      << " differs from what the replay gives now, kept in " << dir << " ("
                      << read_all(dir + "/stderr.txt") << "). If the change is meant, "
                      << "regenerate the golden files with scripts/update-goldens.sh BUILD_DIR.";
  }
  // A file the game wrote before and writes no more is a change too.
  for (const auto& entry : std::filesystem::directory_iterator(REPLAY_DIR, error)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(name + ".KADRIX", 0) != 0) continue;
    const std::string suffix = file.substr(name.size());
    const bool made = std::any_of(produced.begin(), produced.end(),
                                  [&](const auto& p) { return p.first == suffix; });
    EXPECT_TRUE(made) << "the replay no longer leaves " << suffix.substr(1);
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenReplay, ::testing::ValuesIn(recording_names()),
                         [](const ::testing::TestParamInfo<std::string>& recording) {
                           return recording.param;
                         });

}  // namespace
