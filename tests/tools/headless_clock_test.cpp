// The virtual clock of the headless host: waits, blocking reads, script
// events, the run's end statuses, the tone log and the snapshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

// The tests hand headless::run a config and a lambda that plays the game's part; run calls it
// under the virtual clock and gives back the end status, the end time, the tones and the failed
// dumps. What the lambda saw comes out through captured variables, checked once run has returned.
// Script text becomes events through config_with. For the key matrix, held takes code / 8 as the
// group to sense and code % 8 as the bit, so code 13 is bit 5 of group 1. The snapshot tests paint
// a small square in one colour and read it back from the PGM files with pgm_pixel.
bool held(int code) { return (key_sense(code / 8) >> (code % 8)) & 1; }

// A bad script marks the test as failed but does not stop it: googletest's ASSERT macros need a
// function returning void, and this one returns the config.
headless::Config config_with(const char* script) {
  headless::Config config;
  std::string error;
  EXPECT_TRUE(recording::parse_script(script, config.script, error)) << error;
  return config;
}

TEST(HeadlessClock, AWaitMovesTheClockByExactlyItsMilliseconds) {
  std::vector<int64_t> seen;
  const headless::Result r = headless::run({}, [&] {
    seen.push_back(headless::now_ms());
    wait_ms(0);
    seen.push_back(headless::now_ms());
    wait_ms(17);
    seen.push_back(headless::now_ms());
    wait_ms(1);
    wait_ms(1000);
    seen.push_back(headless::now_ms());
    return 0;
  });
  // A wait of 0 leaves the clock where it was; the last value is 17 + 1 + 1000 = 1018.
  EXPECT_EQ(seen, (std::vector<int64_t>{0, 0, 17, 1018}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.end_ms, 1018);
}

TEST(HeadlessClock, AKeyIsHeldFromTheMillisecondOfItsEvent) {
  const headless::Config config = config_with("100 down LEFT SHIFT\n150 up LEFT\n");
  std::vector<int> left, shift;
  headless::run(config, [&] {
    // The steps put the clock at 99, 100, 149 and 150, one millisecond before each event and then
    // exactly on it. SHIFT has no up event, so it stays held to the end.
    for (const int step : {99, 1, 49, 1}) {
      wait_ms(step);
      left.push_back(held(KEY_LEFT));
      shift.push_back(shift_state());
    }
    return 0;
  });
  EXPECT_EQ(left, (std::vector<int>{0, 1, 1, 0}));
  EXPECT_EQ(shift, (std::vector<int>{0, 1, 1, 1}));
}

TEST(HeadlessClock, EventsAtTimeZeroActBeforeTheGameStarts) {
  const headless::Config config = config_with("0 down RIGHT\n0 type Q\n");
  bool right = false;
  int hit = 0;
  // The body neither waits nor blocks, so it can see the key and the typed Q only if the events at
  // 0 were acted on before it was called.
  headless::run(config, [&] {
    right = held(KEY_RIGHT);
    hit = key_hit();
    return 0;
  });
  EXPECT_TRUE(right);
  EXPECT_EQ(hit, 1);
}

TEST(HeadlessClock, ADownTypesWhatItsKeyTypes) {
  // As on the desktop: the cursor keys their cursor characters, the keypad
  // its digits, STOP the break character, SHIFT nothing.
  const headless::Config config = config_with(
      "10 down UP DOWN LEFT RIGHT KP8 KP4 KP6 KP2 STOP SHIFT\n"
      "20 down ESC\n30 down SPACE\n40 down RETURN\n");
  std::vector<int> typed;
  std::vector<int64_t> when;
  headless::run(config, [&] {
    // Landing on 10 queues the characters of the whole line at once: nine for ten keys, as SHIFT
    // adds none. They are drained first, so that the three reads below find an empty queue and
    // have to move the clock.
    wait_ms(10);
    while (key_hit()) typed.push_back(key_get());
    for (int i = 0; i < 3; ++i) {
      typed.push_back(key_get());
      when.push_back(headless::now_ms());
    }
    return 0;
  });
  EXPECT_EQ(typed,
            (std::vector<int>{0x1E, 0x1F, 0x1D, 0x1C, '8', '4', '6', '2', 0x03, 27, 32, 13}));
  EXPECT_EQ(when, (std::vector<int64_t>{20, 30, 40}));
}

TEST(HeadlessClock, ABlockingReadJumpsToTheNextTypingEvent) {
  // The SHIFT events on the way are acted on; the read lands on the typing.
  const headless::Config config =
      config_with("50 down SHIFT\n70 up SHIFT\n80 down SHIFT\n500 type AB\n900 down SPACE\n");
  std::vector<int> got;
  std::vector<int64_t> when;
  bool shift_first = false, shift_second = false;
  headless::run(config, [&] {
    wait_ms(5);
    // From 5 the clock passes 50, 70 and 80, which type nothing, and stops at 500. SHIFT is held
    // there because its last event on the way was the down at 80.
    got.push_back(key_get());
    when.push_back(headless::now_ms());
    shift_first = held(KEY_SHIFT);
    got.push_back(key_get());  // already queued: no time passes
    when.push_back(headless::now_ms());
    got.push_back(key_get());
    when.push_back(headless::now_ms());
    shift_second = held(KEY_SHIFT);
    return 0;
  });
  EXPECT_EQ(got, (std::vector<int>{'A', 'B', 32}));
  EXPECT_EQ(when, (std::vector<int64_t>{500, 500, 900}));
  EXPECT_TRUE(shift_first);
  EXPECT_TRUE(shift_second);
}

TEST(HeadlessClock, EventsAtOneTimeActInScriptOrder) {
  struct Case {
    const char* script;
    bool held_after;
    int typed;
  };
  // Each down types one character, even for a key released in the same millisecond, so the third
  // script types two. An up for a key that is not held changes nothing, as the second shows.
  const Case cases[] = {
      // A tap the game has not sensed yet is still sensed once.
      {"10 down SPACE\n10 up SPACE\n", true, 1},
      {"10 up SPACE\n10 down SPACE\n", true, 1},
      {"10 down SPACE\n10 up SPACE\n10 down SPACE\n", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const headless::Config config = config_with(c.script);
    // Set to the opposite of what is expected, so that a body that never ran cannot pass.
    bool space = !c.held_after;
    int typed = 0;
    headless::run(config, [&] {
      wait_ms(10);
      // This has to be the first sense after the events: in the first script the key is already up
      // again, and only the first look still finds it down.
      space = held(KEY_SPACE);
      while (key_hit()) typed += key_get() == 32;
      return 0;
    });
    EXPECT_EQ(space, c.held_after);
    EXPECT_EQ(typed, c.typed);
  }
}

TEST(HeadlessClock, TheRunEndsWithTheStatusOfItsEnd) {
  // An empty until means no time limit. The body's own return value counts only if nothing ended
  // the run before it.
  struct Case {
    const char* name;
    const char* script;
    std::optional<int64_t> until;
    std::function<int()> body;
    int status;
    int64_t end_ms;
  };
  const Case cases[] = {
      {"the body returns",
       "",
       {},
       [] {
         wait_ms(30);
         return 7;
       },
       7,
       30},
      {"the game ends the program",
       "",
       {},
       []() -> int {
         wait_ms(20);
         // Control does not come back from here, so the lambda has no return statement and must
         // spell out its int result.
         machine_exit(5);
       },
       5,
       20},
      {"a read with no typing left",
       "10 down SHIFT\n",
       {},
       [] {
         wait_ms(40);
         // The SHIFT at 10 is not typing, so no event could ever satisfy this read. The run ends
         // on the spot and the clock stays at 40.
         key_get();
         return 0;
       },
       headless::STATUS_NO_KEY_LEFT,
       40},
      {"a read after the last typing is used up",
       "10 type A\n",
       {},
       [] {
         key_get();
         // The first read jumped to 10 and took the A; this one finds neither a queued character
         // nor an event to jump to.
         key_get();
         return 0;
       },
       headless::STATUS_NO_KEY_LEFT,
       10},
      {"a wait that passes --until", "", 100,
       [] {
         wait_ms(60);
         // The clock would reach 120, but it is stopped at the limit, so the end time is 100.
         wait_ms(60);
         return 0;
       },
       headless::STATUS_UNTIL_REACHED, 100},
      {"a wait that lands on --until", "", 100,
       [] {
         wait_ms(100);
         return 0;
       },
       headless::STATUS_UNTIL_REACHED, 100},
      {"a read whose typing lies beyond --until", "300 type A\n", 100,
       [] {
         wait_ms(10);
         // The next typing is at 300, past the limit, so the clock goes to 100 and no further. The
         // status is that of the limit, not that of missing keys.
         key_get();
         return 0;
       },
       headless::STATUS_UNTIL_REACHED, 100},
      // The clock stands at 0 from the start: a read there has reached --until 0.
      {"a read at once under --until 0", "", 0,
       [] {
         // Without the limit this read would end with STATUS_NO_KEY_LEFT; a limit already reached
         // takes precedence.
         key_get();
         return 0;
       },
       headless::STATUS_UNTIL_REACHED, 0},
      {"a read at once under --until 0 with typing to come", "300 type A\n", 0,
       [] {
         key_get();
         return 0;
       },
       headless::STATUS_UNTIL_REACHED, 0},
      {"a body that returns before --until", "", 100,
       [] {
         // One millisecond short of the limit, so the body still returns and its 0 is the status.
         wait_ms(99);
         return 0;
       },
       0, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless::Config config = config_with(c.script);
    config.until_ms = c.until;
    const headless::Result r = headless::run(config, c.body);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.end_ms, c.end_ms);
  }
}

TEST(HeadlessClock, NothingRunsAfterTheRunHasEnded) {
  headless::Config config;
  config.until_ms = 50;
  bool after = false;
  headless::run(config, [&] {
    // Landing exactly on the limit is enough to end the run inside the wait, so the next statement
    // is not reached.
    wait_ms(50);
    after = true;
    return 0;
  });
  EXPECT_FALSE(after);
}

TEST(HeadlessClock, TonesAndBeepsAreLoggedAtTheirMilliseconds) {
  const headless::Result r = headless::run({}, [] {
    tone_on(2000);
    wait_ms(25);
    tone_on(37);
    wait_ms(5);
    tone_off();
    // The \a in the middle is the bell character. It is logged as a beep at the current time and
    // the clock does not move.
    con_print("a\ab");
    wait_ms(1);
    // No tone is sounding by now, yet the call is logged. In the same way the change from 2000 to
    // 37 above is logged without an off between them.
    tone_off();
    return 0;
  });
  EXPECT_EQ(r.tones,
            (std::vector<std::string>{"0 on 2000", "25 on 37", "30 off", "30 beep", "31 off"}));
}

TEST(HeadlessClock, EveryRunStartsAfresh) {
  const headless::Config config = config_with("0 down SPACE\n");
  headless::Config until;
  until.until_ms = 10;
  // This run leaves as much behind as it can: SPACE held, its character unread, a tone sounding
  // and the clock at 500.
  headless::run(config, [] {
    tone_on(440);
    wait_ms(500);
    return 0;
  });
  // Here the run ends inside a blocking read, so the next one must also start cleanly after a body
  // that was cut off.
  headless::run(until, [] {
    key_get();
    return 0;
  });
  // All three start at values the checks below refuse, so the last body must really have set them.
  int typed = -1;
  bool space = true;
  int64_t start = -1;
  const headless::Result r = headless::run({}, [&] {
    start = headless::now_ms();
    typed = key_hit();
    space = held(KEY_SPACE);
    return 0;
  });
  EXPECT_EQ(start, 0);
  EXPECT_EQ(typed, 0);
  EXPECT_FALSE(space);
  EXPECT_TRUE(r.tones.empty());
  EXPECT_EQ(tone_hz(), 0);
}

TEST(HeadlessClock, TheClockAndTheDateComeFromTheConfig) {
  headless::Config config;
  config.clock_base = 1'000'000'000;
  config.year = 1994;
  config.month = 7;
  config.day = 31;
  std::vector<int64_t> seconds;
  int y = 0, m = 0, d = 0;
  headless::run(config, [&] {
    seconds.push_back(clock_seconds());
    wait_ms(999);
    seconds.push_back(clock_seconds());
    wait_ms(1);
    seconds.push_back(clock_seconds());
    wait_ms(61'000);
    seconds.push_back(clock_seconds());
    today(&y, &m, &d);
    return 0;
  });
  // Seconds are whole ones, rounded down: 999 ms still gives the base, 1000 ms the base plus 1,
  // and 62000 ms the base plus 62.
  EXPECT_EQ(seconds,
            (std::vector<int64_t>{1'000'000'000, 1'000'000'000, 1'000'000'001, 1'000'000'062}));
  EXPECT_EQ(y, 1994);
  EXPECT_EQ(m, 7);
  EXPECT_EQ(d, 31);
}

std::string temp_prefix(const std::string& name) {
  return ::testing::TempDir() + "kadrix_clock_" + name;
}

// The colour index at (x, y) in a PGM dump, or -1 when there is none.
int pgm_pixel(const std::string& prefix, int x, int y) {
  std::ifstream in(prefix + ".pgm", std::ios::binary);
  if (!in) return -1;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  const std::string header = "P5\n640 400\n15\n";
  // After the 14 header bytes comes one byte a pixel, row by row, so (9, 9) is at 14 + 9 * 640 + 9
  // = 5783.
  const size_t at = header.size() + static_cast<size_t>(y) * 640 + static_cast<size_t>(x);
  // A file cut short or too long counts as no picture; this also keeps the index below within the
  // bytes for any x and y on the screen.
  if (bytes.size() != header.size() + 640 * 400) return -1;
  return static_cast<unsigned char>(bytes[at]);
}

// Both corners belong to the rectangle: (9, 9) is painted and (10, 10) is not, and the snapshot
// test reads both.
void paint(int colour) {
  gfx_set_fill(1, colour);
  gfx_fill_rect(0, 0, 9, 9);
}

TEST(HeadlessClock, ASnapshotShowsTheScreenDuringTheWaitThatCrossesItsTime) {
  const std::string early = temp_prefix("early"), start = temp_prefix("start"),
                    edge = temp_prefix("edge"), twin = temp_prefix("twin"),
                    jump = temp_prefix("jump"), last = temp_prefix("last"),
                    never = temp_prefix("never");
  // Files left by an earlier run would let a snapshot that was not taken pass, and would break the
  // check that the one at 5000 leaves none.
  for (const std::string& p : {early, start, edge, twin, jump, last, never}) {
    std::remove((p + ".pgm").c_str());
  }
  headless::Config config = config_with("700 type A\n");
  config.until_ms = 900;
  // Given out of order on purpose: each is taken when the clock first reaches it.
  config.snaps = {{150, early}, {0, start},  {200, edge},  {150, twin},
                  {650, jump},  {900, last}, {5000, never}};
  const headless::Result r = headless::run(config, [] {
    gfx_open();
    paint(3);
    wait_ms(200);  // 0..200 shows 3: snapshots at 150 and 200
    paint(4);
    wait_ms(100);
    paint(5);
    key_get();  // jumps 300..700 showing 5: snapshot at 650
    paint(6);
    wait_ms(500);  // stopped at 900 by --until, showing 6
    return 0;
  });
  EXPECT_EQ(r.status, headless::STATUS_UNTIL_REACHED);
  // The snapshot at 5000 lies past the end of the run. It is left out, which is not a failure to
  // write.
  EXPECT_TRUE(r.failed_dumps.empty());
  // Colour 3 is painted before the first wait, so the 0 here shows that a snapshot at time 0 is
  // taken before the body draws.
  EXPECT_EQ(pgm_pixel(start, 0, 0), 0);
  EXPECT_EQ(pgm_pixel(early, 0, 0), 3);
  EXPECT_EQ(pgm_pixel(twin, 5, 5), 3);
  // At 200 the wait is just ending. The snapshot is taken before the wait returns, so it still
  // shows 3 and not the 4 painted next.
  EXPECT_EQ(pgm_pixel(edge, 9, 9), 3);
  EXPECT_EQ(pgm_pixel(jump, 0, 0), 5);
  EXPECT_EQ(pgm_pixel(last, 0, 0), 6);
  EXPECT_EQ(pgm_pixel(early, 10, 10), 0);
  EXPECT_EQ(pgm_pixel(never, 0, 0), -1);
}

TEST(HeadlessClock, ASnapshotThatCannotBeWrittenIsReported) {
  headless::Config config;
  const std::string bad = ::testing::TempDir() + "no_such_folder/x";
  config.snaps = {{10, bad}};
  const headless::Result r = headless::run(config, [] {
    wait_ms(20);
    return 0;
  });
  EXPECT_EQ(r.status, 0);
  // The run goes on to its normal end, and the failure is reported by the prefix as it was given,
  // without an extension.
  EXPECT_EQ(r.failed_dumps, std::vector<std::string>{bad});
}

}  // namespace
