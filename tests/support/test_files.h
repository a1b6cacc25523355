// Test support: files and folders of the tests that run the built programs,
// and kadrix-headless run the way a shell runs it.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace test_files {

// The whole file, or nothing when it cannot be read.
inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Writes `bytes` as the whole file.
inline void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// True when a file or folder is there.
inline bool exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// Quotes one word for the shell.
inline std::string shell_word(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Empties folder `dir`, making it when it is not there; false when that fails.
inline bool fresh_dir(const std::string& dir) {
  const std::string command = "rm -rf " + shell_word(dir) + " && mkdir -p " + shell_word(dir);
  return std::system(command.c_str()) == 0;
}

#ifdef KADRIX_HEADLESS_PATH
// Runs the built kadrix-headless in folder `dir` with `arguments`, what it
// writes to standard output and error going to stdout.txt and stderr.txt
// there; its exit status, or -1 when it did not exit.
inline int run_kadrix_headless(const std::string& dir, const std::vector<std::string>& arguments) {
  // Built by appending: gcc 12 warns falsely about "literal" + string at -O3.
  std::string command = "cd ";
  command.append(shell_word(dir)).append(" && ").append(shell_word(KADRIX_HEADLESS_PATH));
  for (const std::string& a : arguments) command.append(" ").append(shell_word(a));
  command += " >stdout.txt 2>stderr.txt";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

}  // namespace test_files
