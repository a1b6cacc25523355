// Recording costs the game nothing it would notice: from one frame to the
// next, a game played and recorded allocates no memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"
#include "shell/shell.h"

namespace {

// Counted only while a test asks.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// The script's keys; the allocations are counted from `from` to `to` ms.
class Counting : public InputSource {
 public:
  Counting(const recording::Script& script, int64_t from, int64_t to)
      : script_(script), from_(from), to_(to) {}
  void at_time(int64_t now) override {
    script_.at_time(now);
    counting = now >= from_ && now < to_;
  }
  int64_t next_typed(int64_t now) override { return script_.next_typed(now); }

 private:
  recording::ScriptSource script_;
  int64_t from_, to_;
};

}  // namespace

// The program's allocation functions, replaced so that they can be counted;
// they take their memory from malloc, and give it back to free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {

void* counted_allocation(std::size_t size) noexcept {
  if (counting) ++allocations;
  return std::malloc(size != 0 ? size : 1);
}

void* allocation_or_throw(std::size_t size) {
  if (void* p = counted_allocation(size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every form the library may use, so that each block is given back as it
// was taken.
void* operator new(std::size_t size) { return allocation_or_throw(size); }
void* operator new[](std::size_t size) { return allocation_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_allocation(size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

TEST(RecordingMemory, AGamePlayedAndRecordedAllocatesNothingFromFrameToFrame) {
  // Along the start block's top row and back, a tap every 300 ms for a
  // minute: a line of journal at nearly every frame.
  std::string text = "0 type x\n";
  for (int ms = 100, i = 0; ms < 61000; ms += 300, ++i) {
    const char* key = i % 2 == 0 ? "LEFT" : "RIGHT";
    text +=
        std::to_string(ms) + " down " + key + "\n" + std::to_string(ms + 250) + " up " + key + "\n";
  }
  headless::Config config;
  std::string error;
  ASSERT_TRUE(recording::parse_script(text, config.script, error)) << error;
  config.keep_tones = false;
  config.until_ms = 61000;
  Counting source(config.script, 1000, 60000);
  config.source = &source;
  const char* argv[] = {"kadrix", "Bob", nullptr};
  journal_record_run("/dev/null", 2, argv);
  allocations = 0;
  const headless::Result result =
      headless::run(config, [&] { return kadrix_main(2, const_cast<char**>(argv)); });
  counting = false;
  const size_t journaled = journal_size();
  journal_stop();
  EXPECT_EQ(result.status, headless::STATUS_UNTIL_REACHED) << "a minute of play";
  EXPECT_GT(journaled, 5000u) << "the minute was recorded";
  EXPECT_EQ(allocations.load(), 0);
}
