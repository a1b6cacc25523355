// The program entry: the command line, the name prompt, the graphics start-up.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/game_state.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "shell/kadrix_run.h"
#include "shell/shell.h"
#include "support/game_fixture.h"

namespace {

using headless::STATUS_NO_KEY_LEFT;

// The settings a command line leaves once the title waits for its key.
struct OptionCase {
  // The default values are those of a start with a name and no options, so a case names just the
  // settings its arguments change.
  const char* what;
  std::vector<std::string> args;
  int16_t frame_wait = 50;
  // This is frame_wait / 5 in whole numbers throughout the table: 50 gives 10, 21 gives 4, and 4
  // gives 0.
  int16_t trail_wait = 10;
  int16_t sound_on = 1;
  int16_t level = 1;
  // The expected lengths follow 8 + 4 * (level / 2), held between 4 and 28. Levels 2 and 3 both
  // give 12, level 10 gives 28, and level 4464 stays at 28.
  int16_t enemy_len = 8;
  int16_t lcd_mode = 0;
  std::string name = "Bob";  // as UTF-8
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// message instead of the bytes of the struct.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.what; }

// WithParamInterface adds the parameter to a fixture that is already a test class; TestWithParam
// would bring in a second testing::Test base.
class CommandLine : public InFreshDirectory, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(CommandLine, SetsTheGameUpAndWaitsAtTheTitle) {
  const OptionCase& c = GetParam();
  const headless::Result result = start_kadrix(c.args);
  // No key is scripted: the run stops where the title waits for one, which
  // shows that neither the usage text nor the name prompt came in between.
  EXPECT_EQ(result.status, STATUS_NO_KEY_LEFT);
  EXPECT_EQ(game.frame_wait, c.frame_wait);
  EXPECT_EQ(game.trail_wait, c.trail_wait);
  EXPECT_EQ(game.sound_on, c.sound_on);
  EXPECT_EQ(game.level, c.level);
  EXPECT_EQ(game.enemy_len, c.enemy_len);
  EXPECT_EQ(game.lcd_mode, c.lcd_mode);
  // The game holds the name in Shift-JIS, so the expected text is converted before the comparison.
  // The ten-byte limit counts those bytes, not characters.
  EXPECT_EQ(std::string(game.player_name), utf8_to_sjis(c.name));
  EXPECT_EQ(game.ranking_only, 0);
}

// Arguments take effect from the last to the first. For levels and names the first one given
// therefore stands, while waits add up with a floor of 1 after each: /S-60 /S20 gives 50 + 20 =
// 70, then 10, but /S20 /S-60 gives 1, then 21.
const OptionCase option_cases[] = {
    {.what = "NoOptions", .args = {"Bob"}},
    {.what = "SlashQSilences", .args = {"Bob", "/q"}, .sound_on = 0},
    {.what = "MinusQSilences", .args = {"Bob", "-Q"}, .sound_on = 0},
    {.what = "UpperQSilences", .args = {"Bob", "/Q"}, .sound_on = 0},
    {.what = "QuietIsQ", .args = {"Bob", "/Quiet"}, .sound_on = 0},
    {.what = "LcdMode", .args = {"-m", "Bob"}, .lcd_mode = 1},
    {.what = "WaitNeverBelowOne", .args = {"Bob", "/S-60"}, .frame_wait = 1, .trail_wait = 0},
    {.what = "WaitsAddUp", .args = {"Bob", "/S10", "/S-5"}, .frame_wait = 55, .trail_wait = 11},
    {.what = "WaitWithoutNumber", .args = {"Bob", "/S"}},
    // The -60 is taken first and raised to 1, then 20 is added.
    {.what = "LastWaitTakenFirst",
     .args = {"Bob", "/S20", "/S-60"},
     .frame_wait = 21,
     .trail_wait = 4},
    {.what = "RaisedWaitThenLowered",
     .args = {"Bob", "/S-60", "/S20"},
     .frame_wait = 10,
     .trail_wait = 2},
    {.what = "TrailWaitOne", .args = {"Bob", "/S-45"}, .frame_wait = 5, .trail_wait = 1},
    {.what = "TrailWaitZero", .args = {"Bob", "/S-46"}, .frame_wait = 4, .trail_wait = 0},
    // 50 + 32767 wraps round to a negative wait, which is raised to 1.
    {.what = "HugeWaitWraps", .args = {"Bob", "/S32767"}, .frame_wait = 1, .trail_wait = 0},
    {.what = "WaitReadLikeAtoi", .args = {"Bob", "/s 7ms"}, .frame_wait = 57, .trail_wait = 11},
    {.what = "LevelWithoutDigits", .args = {"Bob", "/Lx"}, .level = 0},
    {.what = "LevelThree", .args = {"Bob", "/l3"}, .level = 3, .enemy_len = 12},
    {.what = "LevelTen", .args = {"Bob", "-L10"}, .level = 10, .enemy_len = 28},
    {.what = "LevelPlusSign", .args = {"Bob", "/L+4"}, .level = 4, .enemy_len = 16},
    // 70000 wraps to 4464 in 16 bits.
    {.what = "LevelWraps", .args = {"Bob", "/L70000"}, .level = 4464, .enemy_len = 28},
    // Below level -3 the chain would have no segments: it keeps four.
    {.what = "VeryLowLevelKeepsFourSegments", .args = {"Bob", "/L-9"}, .level = -9, .enemy_len = 4},
    {.what = "FirstLevelWins", .args = {"Bob", "/L2", "/L6"}, .level = 2, .enemy_len = 12},
    {.what = "FirstNameWins", .args = {"Alice", "Bob"}, .name = "Alice"},
    {.what = "NameAfterOptions", .args = {"/Q", "Carol"}, .sound_on = 0, .name = "Carol"},
    {.what = "FourteenBytesCutToTen", .args = {"Abcdefghijklmn"}, .name = "Abcdefghij"},
    {.what = "LongNameCutToTen", .args = {std::string(200, 'x')}, .name = std::string(10, 'x')},
    {.what = "FiveFullWidthKept", .args = {"ＡＢＣＤＥ"}, .name = "ＡＢＣＤＥ"},
    // Only the default name itself asks for a name.
    {.what = "OtherCaseOfDefaultIsAName", .args = {"someone"}, .name = "someone"},
};

// The function turns `what` into part of the test's name, so it must be unique in the table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, CommandLine, ::testing::ValuesIn(option_cases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

TEST_F(InFreshDirectory, ElevenBytesLoseTheSecondByteOfTheLastCharacter) {
  start_kadrix({"aＡＢＣＤＥ"});
  // One byte and five two-byte characters make 11 bytes. The cut at ten falls inside the last
  // character and keeps its first byte, so the expected name is put together from bytes, not from
  // UTF-8 text.
  const std::string expected = utf8_to_sjis("aＡＢＣＤ") + utf8_to_sjis("Ｅ").substr(0, 1);
  EXPECT_EQ(std::string(game.player_name), expected);
  EXPECT_EQ(std::strlen(game.player_name), 10u);
}

TEST_F(InFreshDirectory, AnArgumentThatIsNotUtf8IsTakenAsBytes) {
  // Shift-JIS names as a DOS command line would hand them over: "カナ", and
  // half-width "ﾃｽﾄ", whose first two bytes alone would read as UTF-8.
  for (const std::string sjis_name : {"\x83\x4A\x83\x69", "\xC3\xBD\xC4"}) {
    // The test rests on this: an argument that is valid UTF-8 as a whole would be converted to
    // Shift-JIS instead of being taken as it is.
    ASSERT_FALSE(is_valid_utf8(sjis_name));
    start_kadrix({sjis_name});
    EXPECT_EQ(std::string(game.player_name), sjis_name);
  }
}

// The usage text, row by row, as the console shows it in UTF-8.
const std::vector<std::string> usage_rows = {
    "",
    "                     ■  ＫＡＤＲＩＸ  By.ZOV  (Ver 1.1) ■",
    "",
    "●起動方法",
    "KADRIX [名前] [/Ln(始めのレベルを設定)]",
    "              [/Q (効果音を出さない)]",
    "              [/M (８階調液晶モード)]",
    "              [/R (ランキングを見る)]",
    "              [/Sn(１コマ毎のミリ秒単位のウェイトを掛ける)(nは-50以上)]",
    "              [/C (中断データをロードする)]",
};

struct UsageCase {
  const char* what;
  std::vector<std::string> args;
  // Tells how far the command line was worked through before the usage text ended it: 0 means that
  // a /Q had been taken by then.
  int16_t sound_on;  // what the arguments taken before the bad one did
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.what; }

class Usage : public InFreshDirectory, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, ShowsHowToStartAndEndsWithStatusZero) {
  const UsageCase& c = GetParam();
  ::testing::internal::CaptureStdout();
  const headless::Result result = start_kadrix(c.args);
  const std::string terminal = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result.status, 0);
  const std::vector<std::string> rows = console_rows();
  // The first loop compares the text itself; the second wants the rest of the console blank, so
  // that no prompt or message may follow the usage.
  for (size_t i = 0; i < usage_rows.size(); ++i)
    EXPECT_EQ(rows[i], usage_rows[i]) << "row " << i + 1;
  for (size_t i = usage_rows.size(); i < rows.size(); ++i)
    EXPECT_EQ(rows[i], "") << "row " << i + 1;
  // The player who typed the command line reads it on the terminal too.
  EXPECT_NE(terminal.find("●起動方法\n"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("(nは-50以上)]\n"), std::string::npos) << terminal;
  // The usage text comes up before graphics are started.
  EXPECT_FALSE(gfx_is_open());
  EXPECT_EQ(game.sound_on, c.sound_on);
}

// Since the last argument is taken first, /Q behind /x has silenced the sound by the time /x ends
// the run, while /Q in front of /Z is not reached and leaves sound_on at 1.
const UsageCase usage_cases[] = {
    {"UnknownLetter", {"/X"}, 1},
    {"LoneSlash", {"/"}, 1},
    {"LoneMinus", {"Bob", "-"}, 1},
    {"OptionsBehindItAreTaken", {"/x", "/Q"}, 0},
    {"OptionsBeforeItAreNot", {"/Q", "/Z"}, 1},
};

INSTANTIATE_TEST_SUITE_P(BadOptions, Usage, ::testing::ValuesIn(usage_cases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

TEST_F(InFreshDirectory, WithoutANameThePromptStandsUnderTheBanner) {
  const headless::Result result = start_kadrix({});
  EXPECT_EQ(result.status, STATUS_NO_KEY_LEFT);  // waiting for the name
  const std::vector<std::string> rows = console_rows();
  EXPECT_EQ(rows[0], "");
  EXPECT_EQ(rows[1], usage_rows[1]);
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "名前を入力してください（１０文字以内）.");
  EXPECT_EQ(rows[4], "0123456789←ここまで");
  // Cursor positions count from 1 and the rows vector from 0. The ruler in rows[4] is console row
  // 5, so the answer is typed at the start of the row below it.
  EXPECT_EQ(con_cursor_column(), 1);
  EXPECT_EQ(con_cursor_row(), 6);
}

struct PromptCase {
  const char* what;
  std::vector<std::string> args;
  // The cases write "\\r" so that the script receives a backslash and an r, its notation for the
  // Enter key, and not a carriage return.
  std::string typed;  // script text after "type "
  std::string name;   // as UTF-8
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.what; }

class NamePrompt : public InFreshDirectory, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(NamePrompt, TakesTheTypedNameAndClearsTheConsole) {
  const PromptCase& c = GetParam();
  const headless::Result result = start_kadrix(c.args, "0 type " + c.typed + "\n");
  EXPECT_EQ(result.status, STATUS_NO_KEY_LEFT);  // the title waits
  EXPECT_EQ(std::string(game.player_name), utf8_to_sjis(c.name));
  // Finding nothing but blanks and line ends shows that banner, prompt and typed name have been
  // cleared away by the time the title waits.
  EXPECT_EQ(headless::console_text().find_first_not_of(" \n"), std::string::npos)
      << headless::console_text();
}

// The name "Someone" brings up the prompt even when given as an argument, and an empty answer
// keeps it. Six full-width letters are 12 bytes, so the cut at ten leaves five whole ones.
const PromptCase prompt_cases[] = {
    {"TypedName", {}, "Alice\\r", "Alice"},
    {"EmptyAnswerPlaysAsSomeone", {}, "\\r", "Someone"},
    {"ArgumentSomeoneAsksToo", {"Someone", "/Q"}, "Dave\\r", "Dave"},
    {"TypedNameCutToTen", {}, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdef\\r", "ABCDEFGHIJ"},
    {"TypedFullWidthCutToTenBytes", {}, "ＡＢＣＤＥＦ\\r", "ＡＢＣＤＥ"},
    {"TypedBlankKept", {}, "Bob Smith\\r", "Bob Smith"},
};

INSTANTIATE_TEST_SUITE_P(Names, NamePrompt, ::testing::ValuesIn(prompt_cases),
                         [](const auto& case_info) { return std::string(case_info.param.what); });

TEST_F(InFreshDirectory, StartUpSeedsChanceFromTheClockAndMeasuresTheScreen) {
  headless::Config config;
  // The upper and lower halves differ, so the test can tell which one becomes the seed: the lower
  // 16 bits, 0x3C1D.
  config.clock_base = 0x7A5B3C1D;
  std::vector<int> drawn;
  const headless::Result result = start_kadrix({"Bob"}, "", config);
  EXPECT_EQ(result.status, STATUS_NO_KEY_LEFT);
  // These draws continue the generator as the program left it, so they must be taken before
  // seed_random below starts it afresh. They match the first three of that seed only if nothing
  // was drawn up to the title.
  for (int i = 0; i < 3; ++i) drawn.push_back(rand15());
  seed_random(0x3C1D);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(drawn[i], rand15()) << "draw " << i;
  EXPECT_EQ(game.screen_w, 640);
  EXPECT_EQ(game.screen_h, 400);
  EXPECT_EQ(game.center_x, 320);
  EXPECT_EQ(game.center_y, 200);
  EXPECT_TRUE(gfx_is_open());
  EXPECT_EQ(bios_work_byte() & 0x20, 0x20);
}

TEST_F(InFreshDirectory, TheBiosByteGainsBitFiveAndKeepsTheOthers) {
  headless::Config config;
  char name[] = "Bob";
  char program[] = "KADRIX";
  // Laid out as a main function receives it: writable strings and a closing null pointer, which
  // the count of 2 passed below leaves out.
  char* argv[] = {program, name, nullptr};
  // The program is started by hand here so that the byte can be given a known value inside the
  // run, just before kadrix_main. 0x41 has bits 0 and 6 set; with bit 5 added it becomes 0x61.
  headless::run(config, [&] {
    bios_work_byte() = 0x41;
    return kadrix_main(2, argv);
  });
  EXPECT_EQ(bios_work_byte(), 0x61);
}

TEST_F(InFreshDirectory, RankingOnlySkipsThePromptAndEndsWithStatusZero) {
  // Any key answers the ranking screen; had a name been asked, the run
  // would wait at the title instead.
  const headless::Result result = start_kadrix({"/R"}, "0 type x\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(game.ranking_only, 1);
  // With a blank as its first letter the name is no longer "Someone", the one name that brings up
  // the prompt.
  EXPECT_EQ(std::string(game.player_name), " omeone");
  EXPECT_FALSE(gfx_is_open());
  EXPECT_EQ(headless::console_text().find_first_not_of(" \n"), std::string::npos);
}

TEST_F(InFreshDirectory, ResumeTakesTheSuspendFileInArgumentOrder) {
  {
    // The inner block closes the file, so its contents are written out before the program reads
    // it.
    std::ofstream file("KADRIX.DAT", std::ios::binary);
    // The lines are name, score, lives and level, each ended by CR LF.
    file << "Carol\r\n1200\r\n3\r\n7\r\n";
  }
  // 1200 points add four segments to the level's chain.
  struct Case {
    std::vector<std::string> args;
    const char* name;
    int16_t level;
    int16_t enemy_len;
  } cases[] = {
      {{"/C"}, "Carol", 7, 24},        {{"Bob", "/C"}, "Bob", 7, 24},  // the name before /C wins
      {{"/C", "Bob"}, "Carol", 7, 24}, {{"/L3", "/C"}, "Carol", 3, 16},
      {{"/C", "/L3"}, "Carol", 7, 24},
  };
  // The file is written once and read by every case, so a resumed run that waits at the title must
  // leave it in place.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.size() == 1 ? c.args[0] : c.args[0] + " " + c.args[1]);
    const headless::Result result = start_kadrix(c.args);
    EXPECT_EQ(result.status, STATUS_NO_KEY_LEFT);
    EXPECT_EQ(std::string(game.player_name), c.name);
    EXPECT_EQ(game.level, c.level);
    EXPECT_EQ(game.score, 1200);
    EXPECT_EQ(game.lives, 3);
    // Level 7 gives 8 + 4 * 3 = 20 segments and the score adds 4, making 24. In "/L3 /C" the /C is
    // taken first and /L3 then replaces its level, so the chain is 12 + 4 = 16; the other way
    // round the file's level stands.
    EXPECT_EQ(game.enemy_len, c.enemy_len);
  }
}

TEST_F(InFreshDirectory, ResumeWithoutSuspendFileSaysSoAndAsksForAName) {
  ::testing::internal::CaptureStderr();
  const headless::Result result = start_kadrix({"/C"});
  const std::string terminal = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result.status, STATUS_NO_KEY_LEFT);
  EXPECT_NE(terminal.find("中断データがありません.\n"), std::string::npos) << terminal;
  // The missing file does not end the program: the ruler of the name prompt shows that it went on
  // as if started without a name.
  EXPECT_EQ(console_rows()[4], "0123456789←ここまで");
}

// The graphics surface of the headless machine always opens; the stop that
// follows a failed start-up is driven directly.
TEST_F(InFreshDirectory, AGraphicsFailureShowsTheErrorWaitsForAKeyAndEndsWithOne) {
  // The wording is asked from gfx_error_text with the same code, so the test checks how the line
  // is built up and not the library's text.
  const std::string error_line = std::string("Graphics error: ") + gfx_error_text(-3);
  for (const char* script : {"", "0 type x\n"}) {
    SCOPED_TRACE(*script ? "with a key" : "without a key");
    ::testing::internal::CaptureStdout();
    const headless::Result result = run_headless(script, [] { halt_on_graphics_error(-3); });
    const std::string terminal = ::testing::internal::GetCapturedStdout();
    // An empty script leaves the program waiting, and the run ends for want of a key. With a key
    // it gets past the wait and ends with status 1.
    EXPECT_EQ(result.status, *script ? 1 : STATUS_NO_KEY_LEFT);
    const std::vector<std::string> rows = console_rows();
    EXPECT_EQ(rows[0], error_line);
    EXPECT_EQ(rows[1], "Press any key to halt:");
    // The whole output is compared, so no line end may follow the request for a key.
    EXPECT_EQ(terminal, error_line + "\nPress any key to halt:");
  }
}

}  // namespace
