// The input script of kadrix-headless: what each line means, and which lines
// are refused, with their line numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hosts/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/recording/recording.h"

namespace {

using recording::Event;
using Verb = recording::Event::Verb;

// What one script line must turn into. `keys` stays empty for a type line and `bytes` for down and
// up; `bytes` holds what the game receives, so Shift-JIS and not the script's UTF-8.
struct GoodLine {
  const char* line;
  int64_t ms;
  Verb verb;
  std::vector<int> keys;
  std::string bytes;
};

TEST(HeadlessScript, EachGoodLineGivesItsEvent) {
  const GoodLine cases[] = {
      {"0 down SPACE", 0, Verb::Down, {KEY_SPACE}, ""},
      {"50 up SPACE", 50, Verb::Up, {KEY_SPACE}, ""},
      {"  7\tdown  UP LEFT\t", 7, Verb::Down, {KEY_UP, KEY_LEFT}, ""},
      {"1 down ESC SPACE RETURN UP DOWN LEFT RIGHT KP8 KP4 KP6 KP2 STOP SHIFT",
       1,
       Verb::Down,
       {KEY_ESC, KEY_SPACE, KEY_RETURN, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_PAD8, KEY_PAD4,
        KEY_PAD6, KEY_PAD2, KEY_STOP, KEY_SHIFT},
       ""},
      {"3 up RIGHT # let go of the arrow", 3, Verb::Up, {KEY_RIGHT}, ""},
      {"3 down SHIFT#no blank before the comment", 3, Verb::Down, {KEY_SHIFT}, ""},
      {"9 type TARO", 9, Verb::Type, {}, "TARO"},
      // Everything after the one blank is text: blanks, and a '#' too.
      {"9 type  two  # x ", 9, Verb::Type, {}, " two  # x "},
      {"12 type Y\\r", 12, Verb::Type, {}, "Y\r"},
      {"12 type \\e\\s\\n\\\\", 12, Verb::Type, {}, "\x1b \n\\"},
      {"12 type \\x41\\x8a\\xFf", 12, Verb::Type, {}, "A\x8a\xff"},
      // UTF-8 text reaches the game as Shift-JIS; escapes give their bytes as they are.
      {"20 type たろう", 20, Verb::Type, {}, "\x82\xbd\x82\xeb\x82\xa4"},
      {"20 type ｶﾅ\\x82\\xa0", 20, Verb::Type, {}, "\xb6\xc5\x82\xa0"},
      {"1000000000 down STOP\r", 1000000000, Verb::Down, {KEY_STOP}, ""},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.line);
    recording::Script script;
    std::string error;
    ASSERT_TRUE(recording::parse_script(c.line, script, error)) << error;
    ASSERT_EQ(script.events.size(), 1u);
    const Event& e = script.events[0];
    EXPECT_EQ(e.ms, c.ms);
    EXPECT_EQ(e.verb, c.verb);
    EXPECT_EQ(e.keys, c.keys);
    EXPECT_EQ(e.bytes, c.bytes);
  }
}

struct BadScript {
  const char* text;
  const char* error;  // the start of the message
};

TEST(HeadlessScript, AMalformedLineIsRefusedWithItsNumber) {
  const BadScript cases[] = {
      {"down SPACE", "line 1: bad time"},
      {"0 down SPACE\n-5 up SPACE", "line 2: bad time"},
      {"+5 up SPACE", "line 1: bad time"},
      {"5x down SPACE", "line 1: bad time"},
      {"5.5 down SPACE", "line 1: bad time"},
      {"99999999999999999999 down SPACE", "line 1: bad time"},
      {"# the start\n\n10", "line 3: missing verb"},
      {"10 # only a comment after the time", "line 1: missing verb"},
      {"10 press SPACE", "line 1: unknown verb"},
      {"10 Down SPACE", "line 1: unknown verb"},
      {"10 typeTARO", "line 1: unknown verb"},
      {"10 down space", "line 1: unknown key"},
      {"10 down SPACE F1", "line 1: unknown key"},
      {"10 down", "line 1: down without keys"},
      {"10 up # nothing", "line 1: up without keys"},
      {"10 type", "line 1: type without text"},
      {"10 type ", "line 1: type without text"},
      {"10 type a\\q", "line 1: bad escape"},
      {"10 type a\\", "line 1: bad escape"},
      {"10 type \\x4", "line 1: bad escape"},
      {"10 type \\xG0", "line 1: bad escape"},
      {"100 down SPACE\n\n  # a comment\n50 up SPACE", "line 4: time goes back"},
  };
  for (const BadScript& c : cases) {
    SCOPED_TRACE(c.text);
    recording::Script script;
    script.events.push_back({});  // a refused script leaves what was there
    std::string error;
    EXPECT_FALSE(recording::parse_script(c.text, script, error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(script.events.size(), 1u);
  }
}

TEST(HeadlessScript, CommentsAndBlankLinesCountAsLinesButMakeNoEvents) {
  const char* text =
      "# a run that types a name\r\n"
      "\r\n"
      "   \t\n"
      "0 type A\r\n"
      "  # indented comment\n"
      "0 down SPACE\n"
      "40 up SPACE";
  recording::Script script;
  std::string error;
  ASSERT_TRUE(recording::parse_script(text, script, error)) << error;
  ASSERT_EQ(script.events.size(), 3u);
  EXPECT_EQ(script.events[0].bytes, "A");  // the CR of a CR LF line is not typed
  EXPECT_EQ(script.events[1].verb, Event::Verb::Down);
  EXPECT_EQ(script.events[2].verb, Event::Verb::Up);
  EXPECT_EQ(script.events[2].ms, 40);
}

TEST(HeadlessScript, AScriptSavedWithAByteOrderMarkReadsAsWithout) {
  // Editors on other systems start a UTF-8 file with EF BB BF.
  const char* texts[] = {
      "\xEF\xBB\xBF"
      "0 type \xE3\x81\x9F\\r\r\n40 down SPACE",
      "\xEF\xBB\xBF# a comment first\n0 type \xE3\x81\x9F\\r\n40 down SPACE\n"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    recording::Script script;
    std::string error;
    ASSERT_TRUE(recording::parse_script(text, script, error)) << error;
    ASSERT_EQ(script.events.size(), 2u);
    EXPECT_EQ(script.events[0].bytes, "\x82\xbd\r");
    EXPECT_EQ(script.events[1].ms, 40);
  }
  // Only at the very start: elsewhere the same bytes are a bad time.
  recording::Script script;
  std::string error;
  EXPECT_FALSE(
      recording::parse_script("0 down SPACE\n\xEF\xBB\xBF"
                              "5 up SPACE",
                              script, error));
  EXPECT_EQ(error.rfind("line 2: bad time", 0), 0u) << error;
}

TEST(HeadlessScript, AnEmptyScriptHasNoEvents) {
  recording::Script script;
  std::string error;
  EXPECT_TRUE(recording::parse_script("", script, error));
  EXPECT_TRUE(script.events.empty());
}

}  // namespace

// A recording saved by an editor (a UTF-8 mark, CR LF, blank lines) reads as
// the one the game wrote, and a bad line is named by its number in the file.
TEST(RecordingLines, AnEditorsMarkLineEndsAndBlankLinesChangeNothing) {
  const std::string lines[] = {
      "# kadrix-recording 1", "# game 1",  "# args Bob",      "0 down UP", "",
      "# 0 sense 7 04",       "500 up UP", "# 900 end closed"};
  struct Case {
    const char* what;
    const char* mark;
    const char* end;
  };
  const Case cases[] = {{"as written", "", "\n"},
                        {"CR LF", "", "\r\n"},
                        {"a UTF-8 mark and CR LF", "\xEF\xBB\xBF", "\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.mark;
    for (const std::string& line : lines) text += line + c.end;
    recording::Recording r;
    std::string error;
    ASSERT_TRUE(recording::parse_recording(text, r, error)) << error;
    EXPECT_EQ(r.lines, 8);
    EXPECT_EQ(r.arguments, std::vector<std::string>{"Bob"});
    ASSERT_EQ(r.entries.size(), 4u);
    EXPECT_EQ(r.entries[1].line, 6);
    EXPECT_EQ(r.entries[1].text, "# 0 sense 7 04");
    // The same file with its seventh line broken.
    std::string broken = c.mark;
    for (const std::string& line : lines)
      broken += (line == "500 up UP" ? "500 lift UP" : line) + c.end;
    EXPECT_FALSE(recording::parse_recording(broken, r, error));
    EXPECT_EQ(error.rfind("line 7: ", 0), 0u) << error;
  }
}
