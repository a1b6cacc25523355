// The suspend/quit dialog, opened by ESC during play, and the suspend file
// "KADRIX.DAT" that saves a game for the /C option to resume.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/game_state.h"
#include "base/helpers.h"
#include "base/texts.h"
#include "files/files.h"
#include "files/text_file.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/sjis.h"

namespace {

constexpr const char* SUSPEND_FILE = "KADRIX.DAT";
constexpr int SUSPEND_NAME_SIZE = 10;  // the name as the game keeps it
constexpr int KEY_CODE_RETURN = 13;

// The dialog's texts, written here in UTF-8 and shown in Shift-JIS, in the
// game's Japanese or in English (texts_in_english); the Japanese ones are
// converted once, the first time the dialog opens. Each English line takes
// no more cells than its Japanese one.
const std::string& dialog_heading() {
  static const std::string japanese = utf8_to_sjis("《中断／終了モード》\n\n");
  static const std::string english = "<< Suspend / Quit >>\n\n";
  return texts_in_english() ? english : japanese;
}

const std::string& dialog_choices() {
  static const std::string japanese = utf8_to_sjis(
      "ＲＥＴＵＲＮ　＝　セーブ終了\n"
      "ＥＳＣ　　　　＝　破棄終了\n"
      "その他　　　　＝　ゲーム再開\n");
  static const std::string english =
      "RETURN = save and quit\n"
      "ESC    = quit, not saved\n"
      "Other  = back to the game\n";
  return texts_in_english() ? english : japanese;
}

const std::string& no_suspend_data() {
  static const std::string japanese = utf8_to_sjis("中断データがありません.\n");
  static const std::string english = "No suspended game.\n";
  return texts_in_english() ? english : japanese;
}

}  // namespace

void parse_suspend(FileReader& in) {
  char name[SUSPEND_NAME_SIZE + 1];
  if (!scan_word(in, name, sizeof name)) return;
  std::memcpy(game.player_name, name, sizeof name);
  if (!scan_number(in, &game.score)) return;
  if (!scan_number(in, &game.lives)) return;
  scan_number(in, &game.level);
}

void read_suspend_file() {
  FileReader in;
  if (file_open_read(&in, SUSPEND_FILE) != FILE_OPENED) {
    con_print_error("%s", no_suspend_data().c_str());
    return;
  }
  parse_suspend(in);
  file_close(&in);
  update_difficulty();
}

int16_t write_suspend_file() {
  // The file holds lives + 1: the round being played is not counted in lives,
  // and the resumed game takes it away again when that round starts over.
  const auto lives = static_cast<int16_t>(game.lives + 1);
  char text[PLAYER_NAME_SIZE + 3 * 8 + 8];
  const int length =
      std::snprintf(text, sizeof text, "%.*s\r\n%d\r\n%d\r\n%d\r\n", PLAYER_NAME_SIZE - 1,
                    game.player_name, game.score, lives, game.level);
  bool written = false;
  if (length >= 0 && length < static_cast<int>(sizeof text)) {
    // Under the folder's lock, like the ranking: one game's save at a time.
    const int lock = file_lock(SUSPEND_FILE);
    written = file_replace(SUSPEND_FILE, text, static_cast<size_t>(length)) == 1;
    file_unlock(lock);
  }
  if (!written) {
    report_cannot_write(SUSPEND_FILE);
    return 0;
  }
  game.lives = lives;
  return 1;
}

int16_t suspend_dialog() {
  blank_palette();
  con_clear();
  con_print("\x1b[32m");
  con_print("%s", dialog_heading().c_str());
  con_print("\x1b[0m");
  // STOP held as the dialog opens quits at once, choices unseen.
  if (key_held(KEY_STOP)) return 1;
  // The ESC that opened the dialog is still queued; it must not answer it.
  flush_keys();
  con_print("%s", dialog_choices().c_str());
  con_print("\x1b[>5l");
  const int key = key_get();
  if (key == KEY_CODE_RETURN && write_suspend_file() == 1) return 1;
  if (key == CHAR_ESC) return 1;
  con_print("\x1b[>5h");
  con_clear();
  restore_palette();
  return 0;
}
