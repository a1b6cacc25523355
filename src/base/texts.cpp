// The game's console texts, written in UTF-8 and shown in Shift-JIS, each in
// the game's Japanese and in the English a player may ask for instead. An
// English text stands where its Japanese one does and takes no more cells of
// the console than it: a full-width character takes two.
#include "base/texts.h"

#include "platform/machine.h"
#include "platform/sjis.h"

namespace {

// The text in the language the machine is set to; the Japanese is converted
// once, the first time it is asked for.
const std::string& pick(const std::string& japanese, const std::string& english) {
  return texts_in_english() ? english : japanese;
}

}  // namespace

bool texts_in_english() { return machine_language() == Language::English; }

const std::string& banner_text() {
  // The game's name and its author in full-width letters: the same in both.
  static const std::string text = utf8_to_sjis("■  ＫＡＤＲＩＸ  By.ZOV  (Ver 1.1) ■\n");
  return text;
}

const std::string& name_prompt_pattern() {
  // The ruler's digits stand in the ten columns a name may take.
  static const std::string japanese =
      utf8_to_sjis("%s\n名前を入力してください（１０文字以内）.\n0123456789←ここまで\n");
  static const std::string english =
      utf8_to_sjis("%s\nEnter your name (up to 10 characters).\n0123456789← to here\n");
  return pick(japanese, english);
}

const std::string& usage_heading_pattern() {
  static const std::string japanese = utf8_to_sjis("%s\n●起動方法\n");
  static const std::string english = utf8_to_sjis("%s\n●Usage\n");
  return pick(japanese, english);
}

const std::string& usage_option_lines() {
  static const std::string japanese = utf8_to_sjis(
      "KADRIX [名前] [/Ln(始めのレベルを設定)]\n"
      "              [/Q (効果音を出さない)]\n"
      "              [/M (８階調液晶モード)]\n"
      "              [/R (ランキングを見る)]\n");
  static const std::string english =
      "KADRIX [name] [/Ln(start at level n)]\n"
      "              [/Q (no sound effects)]\n"
      "              [/M (8-shade LCD mode)]\n"
      "              [/R (show the ranking)]\n";
  return pick(japanese, english);
}

const std::string& usage_wait_pattern() {
  static const std::string japanese =
      utf8_to_sjis("              [/Sn(１コマ毎のミリ秒単位のウェイトを掛ける)(nは-%d以上)]\n");
  static const std::string english =
      "              [/Sn(wait n ms more in every frame)(n >= -%d)]\n";
  return pick(japanese, english);
}

const std::string& usage_resume_line() {
  static const std::string japanese = utf8_to_sjis("              [/C (中断データをロードする)]\n");
  static const std::string english = "              [/C (resume the saved game)]\n";
  return pick(japanese, english);
}
