// Shell tests: the whole program started from a command line on the
// headless machine, in a directory of its own.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "shell/shell.h"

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
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("kadrix-shell-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path home_, dir_;
};
