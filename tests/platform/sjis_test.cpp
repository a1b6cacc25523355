#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RoundTrip {
  const char* utf8;
  const char* sjis;
};

// Texts the game prints, and the corners of the code page.
const RoundTrip ROUND_TRIPS[] = {
    {"KADRIX.SCR", "KADRIX.SCR"},
    {"■", "\x81\xA1"},
    {"ＫＡＤＲＩＸ", "\x82\x6A\x82\x60\x82\x63\x82\x71\x82\x68\x82\x77"},
    {"名前を入力してください",
     "\x96\xBC\x91\x4F\x82\xF0\x93\xFC\x97\xCD\x82\xB5\x82\xC4\x82\xAD"
     "\x82\xBE\x82\xB3\x82\xA2"},
    {"←ここまで", "\x81\xA9\x82\xB1\x82\xB1\x82\xDC\x82\xC5"},
    {"《中断／終了モード》",
     "\x81\x73\x92\x86\x92\x66\x81\x5E\x8F\x49\x97\xB9\x83\x82\x81\x5B"
     "\x83\x68\x81\x74"},
    {"ｶﾀｶﾅ｡ﾟ", "\xB6\xC0\xB6\xC5\xA1\xDF"},
    {"─", "\x84\x9F"},
    {"①", "\x87\x40"},
    {"　", "\x81\x40"},
};

TEST(ShiftJis, TheGamesTextsRoundTrip) {
  for (const RoundTrip& c : ROUND_TRIPS) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_to_sjis(c.utf8), c.sjis);
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8);
  }
}

TEST(ShiftJis, CharactersWithoutACodeBecomeAQuestionMark) {
  EXPECT_EQ(utf8_to_sjis("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
  EXPECT_EQ(utf8_to_sjis("\xC3\xA9"), "?");              // é
}

TEST(ShiftJis, TheJisFormsAnInputMethodTypesFindTheirCodes) {
  // Some input methods type the JIS forms of these characters; the code page
  // writes them with the codes of their full-width forms, which read back as
  // those forms.
  const RoundTrip cases[] = {
      {"山田〜", "\x8E\x52\x93\x63\x81\x60"},  // wave dash
      {"1−", "1\x81\x7C"},                     // minus sign
      {"‖", "\x81\x61"},                       // double vertical line
      {"¢£¬", "\x81\x91\x81\x92\x81\xCA"},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_to_sjis(c.utf8), c.sjis);
  }
  EXPECT_EQ(sjis_to_utf8("\x81\x60"), "～");
}

TEST(ShiftJis, BytesThatAreNotUtf8PassThroughAsTheyAre) {
  // A name typed on a Shift-JIS terminal arrives as its own bytes.
  const std::string sjis_name = "\x83\x5E\x83\x8D\x83\x45";  // タロウ
  EXPECT_FALSE(is_valid_utf8(sjis_name));
  EXPECT_EQ(utf8_to_sjis(sjis_name), sjis_name);
  EXPECT_EQ(utf8_to_sjis(std::string("A\xFF"
                                     "B",
                                     3)),
            "A\xFF"
            "B");
}

TEST(ShiftJis, TheRuledLinePieceReadsAsABoxDrawingLine) {
  EXPECT_EQ(sjis_to_utf8("\x86\xA2\x86\xA2"), "──");
}

TEST(ShiftJis, UndecodableBytesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string sjis;
    std::string utf8;
  };
  const Case cases[] = {
      {"\x82", fffd},             // a lead byte at the very end
      {"\x82\x0A", fffd + "\n"},  // a lead byte before a line end
      {"\xFF", fffd},             // the end-of-file byte of the panic screen
      {"\x80\xA0\xFD", fffd + fffd + fffd},
      {"\x85\x40", fffd},  // a code page 932 gap, taken whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sjis);
    EXPECT_EQ(sjis_to_utf8(c.sjis), c.utf8);
  }
}

TEST(ShiftJis, Utf8Validity) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("Someone"));
  EXPECT_TRUE(is_valid_utf8("中断データ"));
  EXPECT_FALSE(is_valid_utf8("\xE4\xB8"));          // cut short
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));      // a surrogate
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
}

TEST(ShiftJis, EveryTwoByteCodeThatDecodesEncodesToACodeThatDecodesTheSame) {
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!sjis_is_lead(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = sjis_to_utf8(code);
      if (utf8.find("\xEF\xBF\xBD") != std::string::npos || code == "\x86\xA2") continue;
      ASSERT_EQ(sjis_to_utf8(utf8_to_sjis(utf8)), utf8) << std::hex << lead << " " << trail;
    }
  }
}

}  // namespace
