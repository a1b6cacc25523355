// Shell tests: the whole program started from a command line on the
// headless machine, in a directory of its own.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "shell/shell.h"
#include "support/scratch_dir.h"

// Starts KADRIX with `args` (the program's name is added in front) and the
// input `script`; returns the runner's result. The game and the machine
// stay as the run left them.
inline headless::Result start_kadrix(const std::vector<std::string>& args,
                                     const std::string& script = "", headless::Config config = {}) {
  std::string error;
  if (!recording::parse_script(script, config.script, error)) {
    ADD_FAILURE() << "bad test script: " << error;
    return {};
  }
  std::vector<std::string> words{"KADRIX"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return headless::run(config,
                       [&] { return kadrix_main(static_cast<int>(words.size()), argv.data()); });
}

// The console's rows as the player reads them, from row 1.
inline std::vector<std::string> console_rows() {
  std::vector<std::string> rows;
  const std::string text = headless::console_text();
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      if (start < text.size()) rows.push_back(text.substr(start));
      break;
    }
    rows.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  rows.resize(25);
  return rows;
}

// Every test runs in a fresh empty directory: the game keeps its ranking
// and suspend files in the current directory.
class InFreshDirectory : public ::testing::Test {
 protected:
  void SetUp() override { dir_.emplace(); }
  void TearDown() override { dir_.reset(); }
  std::optional<ScratchDir> dir_;
};
