// The shell's console texts, written in UTF-8 and shown in Shift-JIS.
#include "base/texts.h"

#include "platform/sjis.h"

const std::string& banner_text() {
  static const std::string text = utf8_to_sjis("■  ＫＡＤＲＩＸ  By.ZOV  (Ver 1.1) ■\n");
  return text;
}

const std::string& name_prompt_pattern() {
  static const std::string text =
      utf8_to_sjis("%s\n名前を入力してください（１０文字以内）.\n0123456789←ここまで\n");
  return text;
}

const std::string& usage_heading_pattern() {
  static const std::string text = utf8_to_sjis("%s\n●起動方法\n");
  return text;
}

const std::string& usage_option_lines() {
  static const std::string text = utf8_to_sjis(
      "KADRIX [名前] [/Ln(始めのレベルを設定)]\n"
      "              [/Q (効果音を出さない)]\n"
      "              [/M (８階調液晶モード)]\n"
      "              [/R (ランキングを見る)]\n");
  return text;
}

const std::string& usage_wait_pattern() {
  static const std::string text =
      utf8_to_sjis("              [/Sn(１コマ毎のミリ秒単位のウェイトを掛ける)(nは-%d以上)]\n");
  return text;
}

const std::string& usage_resume_line() {
  static const std::string text = utf8_to_sjis("              [/C (中断データをロードする)]\n");
  return text;
}
