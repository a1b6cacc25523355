// A recorded run that the program ended itself (a failed invariant check
// right after a frame's wait) replays to its end: the game ends there again
// with the recorded status; a game that goes on past that time has parted
// from its recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "base/game_state.h"
#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"
#include "platform/recording/recording.h"
#include "round/case_name.h"
#include "round/checks.h"
#include "round/round.h"
#include "round/round_field.h"
#include "support/game_fixture.h"

namespace {

// A round played for three frames, holding RIGHT; then, when `corrupt`, the
// player is put where no frame leaves it and the check ends the program.
// Otherwise two more frames are played.
void three_frames_and_a_check(bool corrupt) {
  checks_reset();
  enter_game();
  set_up_clear_field();
  paint(COLOR_CLAIMED, 322, 210, 403, 211);
  check_frame(true);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(play_frame(), -1);
  if (corrupt) game.player_x = 0;
  check_frame(false);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(play_frame(), -1);
}

std::string recorded(const std::string& script, bool corrupt) {
  // A file of each case's own: ctest runs the cases side by side.
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string path = ::testing::TempDir() + "kadrix_replay_exit_" + name + ".rec";
  const char* argv[] = {"kadrix", nullptr};
  journal_record_run(path.c_str(), 1, argv);
  testing::internal::CaptureStderr();
  const headless::Result r = run_headless(script, [&] { three_frames_and_a_check(corrupt); });
  testing::internal::GetCapturedStderr();
  journal_end("stopped");
  journal_stop();
  EXPECT_EQ(r.status, corrupt ? CHECK_FAILED_STATUS : 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Case {
  const char* name;
  bool corrupt;      // the replayed game fails the check as the recorded one did
  int status;        // the replay's
  const char* said;  // in the replay's message, "" for none
};

class ReplayOfAnExit : public testing::TestWithParam<Case> {};

TEST_P(ReplayOfAnExit, EndsWhereTheRecordedProgramEndedItself) {
  const Case c = GetParam();
  const std::string text = recorded("0 down RIGHT", true);
  // The exit came right after the third frame's wait, with no read between:
  // the recording's last lines are the frame's sense and the end at the
  // wait's end.
  std::smatch end;
  ASSERT_TRUE(std::regex_search(text, end, std::regex("# 0 sense 7 10\n# (\\d+) end exit 70\n$")))
      << text;
  const int64_t exit_ms = std::stoll(end[1]);
  ASSERT_GT(exit_ms, 0);
  recording::Recording recording;
  std::string error;
  ASSERT_TRUE(recording::parse_recording(text, recording, error)) << error;
  recording::ReplaySource replay(recording, {});
  headless::Config config;
  config.source = &replay;
  journal_set_observer(&replay);
  testing::internal::CaptureStderr();
  const headless::Result r = run_headless(
      "", [&] { three_frames_and_a_check(c.corrupt); }, config);
  const std::string err = testing::internal::GetCapturedStderr();
  journal_set_observer(nullptr);
  EXPECT_EQ(r.status, c.status) << replay.message() << err;
  if (c.said[0] == '\0') {
    EXPECT_NE(replay.outcome(), recording::ReplaySource::Outcome::Diverged) << replay.message();
    EXPECT_EQ(replay.entries_left(), 0u);
    EXPECT_EQ(r.end_ms, exit_ms);
  } else {
    EXPECT_NE(replay.message().find(c.said), std::string::npos) << replay.message();
  }
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayOfAnExit,
                         testing::Values(Case{"the_check_fails_again", true, CHECK_FAILED_STATUS,
                                              ""},
                                         Case{"the_game_goes_on", false, recording::STATUS_DIVERGED,
                                              "the game goes on where the recorded program ended"}),
                         CaseName());

}  // namespace
