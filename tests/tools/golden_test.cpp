// Golden screens: for each screen a player meets, tests/golden/NAME.case holds
// the runner's arguments and the script that lead there, and NAME.txt and
// NAME.png what kadrix-headless showed then. The game must still show them:
// the text byte for byte, the picture pixel for pixel. With KADRIX_UPDATE_GOLDENS=1 in the
// environment (what scripts/update-goldens.sh does) the files are written anew instead.
//
// A case file, one item a line, `#` lines and blank ones being comments (an
// editor's UTF-8 mark and CR LF endings are read as the game reads them):
//   status N          the run's exit status
//   args WORD...      the runner's options and the game's arguments; the run
//                     writes its picture as "shot" (--snap MS:shot or --end shot)
//   script LINE       one line of script.txt, the run's input timeline
//   file PATH TEXT    a file made in the run's folder first (\r, \n and \\ in TEXT)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/recording/script.h"
#include "support/screen_dump.h"
#include "support/test_files.h"

namespace {

using test_files::read_all;
using test_files::write_all;

const std::string GOLDEN_DIR = std::string(KADRIX_TEST_DATA) + "/golden";

struct GoldenCase {
  std::string name;
  int status = -1;
  std::vector<std::string> arguments;
  std::string script;
  std::vector<std::pair<std::string, std::string>> files;  // path, bytes
  std::string error;                                       // a line the reader did not take
};

// TEXT of a `file` line with its escapes turned into bytes.
std::string unescape(const std::string& text) {
  std::string bytes;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      bytes += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

GoldenCase read_case(const std::string& name) {
  GoldenCase c;
  c.name = name;
  const std::string text = read_all(GOLDEN_DIR + "/" + name + ".case");
  recording::TextLines lines(text);
  for (std::string_view read; lines.next(read);) {
    const std::string line(read);
    if (line[0] == '#') continue;
    const size_t blank = line.find(' ');
    const std::string item = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (item == "status") {
      c.status = std::atoi(rest.c_str());
    } else if (item == "args") {
      std::istringstream words(rest);
      for (std::string w; words >> w;) c.arguments.push_back(w);
    } else if (item == "script") {
      c.script += rest + "\n";
    } else if (item == "file" && rest.find(' ') != std::string::npos) {
      const size_t split = rest.find(' ');
      c.files.emplace_back(rest.substr(0, split), unescape(rest.substr(split + 1)));
    } else if (c.error.empty()) {
      c.error = lines.error(line);
    }
  }
  return c;
}

// The names of the cases in tests/golden, in order.
std::vector<std::string> case_names() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR, error))
    if (entry.path().extension() == ".case") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Golden, TheGoldenFolderHoldsTheScreensAndNothingStale) {
  const std::vector<std::string> names = case_names();
  EXPECT_GE(names.size(), 11u) << "the cases in " << GOLDEN_DIR;
  // Every golden file belongs to a case, so that a case renamed or removed
  // leaves no picture behind that nothing checks.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR, error)) {
    const std::string stem = entry.path().stem().string();
    EXPECT_TRUE(std::find(names.begin(), names.end(), stem) != names.end())
        << entry.path() << " has no case";
  }
}

class GoldenScreen : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenScreen, LooksAsItsGoldenFiles) {
  const GoldenCase c = read_case(GetParam());
  ASSERT_EQ(c.error, "") << c.name << ".case: a line that is none of status, args, script, file";
  ASSERT_FALSE(c.arguments.empty()) << c.name << ".case names no arguments";
  const std::string dir = ::testing::TempDir() + "kadrix_golden_" + c.name;
  ASSERT_TRUE(test_files::fresh_dir(dir));
  if (!c.script.empty()) write_all(dir + "/script.txt", c.script);
  for (const auto& [path, bytes] : c.files) {
    std::filesystem::create_directories(std::filesystem::path(dir + "/" + path).parent_path());
    write_all(dir + "/" + path, bytes);
  }
  EXPECT_EQ(test_files::run_kadrix_headless(dir, c.arguments), c.status)
      << read_all(dir + "/stderr.txt");

  const bool update = std::getenv("KADRIX_UPDATE_GOLDENS") != nullptr;
  for (const char* extension : {".txt", ".png"}) {
    const std::string shot = read_all(dir + "/shot" + extension);
    ASSERT_FALSE(shot.empty()) << "the run wrote no shot" << extension;
    const std::string golden_path = GOLDEN_DIR + "/" + c.name + extension;
    const std::string golden = read_all(golden_path);
    bool same = shot == golden;
    if (std::string(extension) == ".png") {
      // Pictures are the same when they decode to the same pixels, whatever
      // the compressor made of them.
      const screen_dump::Png now = screen_dump::read_png(shot);
      const screen_dump::Png then = screen_dump::read_png(golden);
      ASSERT_EQ(now.error, "") << "the shot of " << c.name;
      EXPECT_EQ(now.width, 640);
      EXPECT_EQ(now.height, 400);
      if (!update) {
        ASSERT_EQ(then.error, "") << "tests/golden/" << c.name << ".png";
      }
      same = then.error.empty() && now.width == then.width && now.height == then.height &&
             now.pixels == then.pixels;
    }
    if (update) {
      // Only a changed screen is written, so that another zlib's bytes for
      // the same picture leave the golden files alone.
      if (!same) write_all(golden_path, shot);
      continue;
    }
    EXPECT_TRUE(same) << "tests/golden/" << c.name << extension
                      << " differs from what the game shows now, "
                      << "kept in " << dir << "/shot" << extension
                      << ". Look at both; if the change is meant, "
                      << "regenerate the golden files with scripts/update-goldens.sh BUILD_DIR.";
  }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenScreen, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& screen) {
                           return screen.param;
                         });

}  // namespace
