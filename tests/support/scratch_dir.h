// Test support: every test that touches files runs in a fresh directory of
// its own (ScratchDir), the game's current directory, where the game keeps
// its ranking and suspend files, removed afterwards; and what such a test
// does with the files there.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

// Makes a temporary directory the current one for its lifetime.
class ScratchDir {
 public:
  ScratchDir() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kadrix-scratch-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (made == nullptr) {
      ADD_FAILURE() << "cannot make a temporary directory";
      return;
    }
    path_ = made;
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// While it lives, no file of the program grows past `bytes` bytes: a write
// beyond fails, as on a full disk, and even root cannot get past it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : old_signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  void (*old_signal_)(int);
  rlimit old_{};
};

// The names in the current directory.
inline std::set<std::string> folder_names() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Writes `bytes` as the whole file `name`.
inline void put_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << name;
}

// The bytes of the file `name`, or nothing when there is no such file.
inline std::optional<std::string> file_bytes(const std::string& name) {
  if (!std::filesystem::is_regular_file(name)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Line `row` (from 1) of the console as UTF-8, trailing blanks removed.
inline std::string console_line(const std::string& console, int row) {
  size_t start = 0;
  for (int r = 1; r < row; ++r) {
    start = console.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const size_t end = console.find('\n', start);
  return console.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
