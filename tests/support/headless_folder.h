// Test support: a folder of its own for each test, named by the test and
// made afresh, where the built kadrix-headless runs as a shell runs it.
//
//   class Runner : public HeadlessFolder {
//    protected:
//     Runner() : HeadlessFolder("kadrix_headless_") {}
//   };
//   TEST_F(Runner, ...) { write_all(path("s.txt"), "..."); EXPECT_EQ(run({"--script", "s.txt"}), 0) << err_; }
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/test_files.h"

class HeadlessFolder : public ::testing::Test {
 protected:
  // `prefix` starts the folder's name, the test's name ends it.
  explicit HeadlessFolder(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = ::testing::TempDir() + prefix_ + info->name();
    ASSERT_TRUE(test_files::fresh_dir(dir_));
  }

  // The file `name` in the test's folder.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs the program in the test's folder; its exit status, with what it
  // wrote to standard output and error kept in out_ and err_.
  int run(const std::vector<std::string>& arguments) { return run_at(dir_, arguments); }

  // The same in folder `where`, which must be there.
  int run_at(const std::string& where, const std::vector<std::string>& arguments) {
    const int status = test_files::run_kadrix_headless(where, arguments);
    out_ = test_files::read_all(where + "/stdout.txt");
    err_ = test_files::read_all(where + "/stderr.txt");
    return status;
  }

  std::string dir_;
  std::string out_;
  std::string err_;

 private:
  std::string prefix_;
};
