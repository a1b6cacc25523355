// The ranking: the ten best games in "KADRIX.SCR", and the screen that shows
// them after a game (and for /R) and asks whether to play again.
#include <cstdio>
#include <cstring>

#include "base/game_state.h"
#include "base/helpers.h"
#include "files/files.h"
#include "files/text_file.h"
#include "platform/console.h"
#include "platform/gfx.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/recording/journal.h"

namespace {

constexpr const char* RANKING_FILE = "KADRIX.SCR";
constexpr RankingEntry DEFAULT_ENTRY = {"None", 0, 0, "--/--/--"};

// Copies at most `size` bytes of `text` into a field of size + 1 bytes.
void copy_field(char* field, int size, const char* text) {
  int i = 0;
  for (; i < size && text[i] != '\0'; ++i) field[i] = text[i];
  field[i] = '\0';
}

// The table of the ranking file, or the default table when there is none or
// it cannot be read. True when the file may be replaced: there was none, or
// it was read to its last entry; a file that could not be read would lose
// its entries.
bool read_ranking(RankingEntry* table) {
  FileReader in;
  const int opened = file_open_read(&in, RANKING_FILE);
  if (opened != FILE_OPENED) {
    file_read_memory(&in, "", 0);
    parse_ranking(in, table);
    return opened == FILE_MISSING;
  }
  parse_ranking(in, table);
  const bool read = !file_read_failed(&in);
  file_close(&in);
  return read;
}

// Replaces the ranking file by the table; false when it was not replaced.
bool write_ranking(const RankingEntry* table) {
  char text[RANKING_TEXT_SIZE];
  const int length = format_ranking(table, text, sizeof text);
  return file_replace(RANKING_FILE, text, static_cast<size_t>(length)) == 1;
}

// Puts the game in place 10 and lets it climb past the entries directly
// above it with lower scores; its place, 0 to 9.
int enter_game(RankingEntry* table, const char* date) {
  RankingEntry& last = table[RANKING_SIZE - 1];
  copy_field(last.name, RANKING_NAME_SIZE, game.player_name);
  last.score = game.score;
  last.level = game.level;
  copy_field(last.date, RANKING_DATE_SIZE, date);
  int place = RANKING_SIZE - 1;
  for (int i = RANKING_SIZE - 2; i >= 0; --i) {
    if (table[i].score >= table[i + 1].score) break;
    const RankingEntry above = table[i];
    table[i] = table[i + 1];
    table[i + 1] = above;
    place = i;
  }
  return place;
}

// The ruled line and the "Out of Lank" line of a game that did not enter,
// with its blue bar.
void show_out_of_rank(const char* date) {
  char rule[2 * 20 + 1];
  for (int i = 0; i < 20; ++i) {
    rule[2 * i] = static_cast<char>(0x86);
    rule[2 * i + 1] = static_cast<char>(0xA2);
  }
  rule[40] = '\0';
  con_goto(20, 20);
  con_print("%s", rule);
  con_goto(22, 21);
  con_print("Out of Lank     %5d  %2d  %s", game.score, game.level, date);
  set_solid_fill(1);
  gfx_fill_rect(152, 320, 471, 335);
}

}  // namespace

void parse_ranking(FileReader& in, RankingEntry* table) {
  // Each entry is read as a word, two numbers and a word; after a field that
  // cannot be read the next entry starts reading where that field stopped.
  for (int i = 0; i < RANKING_SIZE; ++i) {
    RankingEntry& entry = table[i];
    entry = DEFAULT_ENTRY;
    if (!scan_word(in, entry.name, sizeof entry.name)) continue;
    if (!scan_number(in, &entry.score)) continue;
    if (!scan_number(in, &entry.level)) continue;
    scan_word(in, entry.date, sizeof entry.date);
  }
}

int format_ranking_line(const RankingEntry& entry, char* text, int capacity) {
  return std::snprintf(text, static_cast<size_t>(capacity), "%-10s %5d %2d %s\r\n", entry.name,
                       entry.score, entry.level, entry.date);
}

int format_ranking(const RankingEntry* table, char* text, int capacity) {
  int length = 0;
  for (int i = 0; i < RANKING_SIZE && length < capacity; ++i) {
    const int n = format_ranking_line(table[i], text + length, capacity - length);
    if (n < 0) break;
    length += n;
  }
  return length < capacity ? length : capacity - 1;
}

int16_t show_ranking() {
  draw_field_frame(COLOR_EDGE);
  set_solid_fill(COLOR_EMPTY);
  gfx_fill_rect(12, 60, game.screen_w - 11, game.screen_h - 11);
  draw_shadow_text(game.center_x, 96, 6, "RANKING of KADRIX");

  // Today as 1995/03/07; the ranking keeps it from the third character: 95/03/07.
  int year = 0, month = 0, day = 0;
  today(&year, &month, &day);
  char today_text[32];
  std::snprintf(today_text, sizeof today_text, "%04d/%02d/%02d", year, month, day);
  const char* date = today_text + 2;

  // The read, the entry and the write under the folder's lock: a second game
  // ending at the same time reads the table only once this one is in it.
  const int lock = file_lock(RANKING_FILE);
  RankingEntry table[RANKING_SIZE];
  const bool replaceable = read_ranking(table);
  const bool entered = table[RANKING_SIZE - 1].score < game.score;
  int place = 0;
  bool written = false;
  if (entered) {
    place = enter_game(table, date);
    written = replaceable && write_ranking(table);
  }
  file_unlock(lock);

  if (entered) {
    if (!written) report_cannot_write(RANKING_FILE);
    set_solid_fill(COLOR_TALLY);
    gfx_fill_rect(152, 144 + 16 * place, 471, 159 + 16 * place);
  } else {
    show_out_of_rank(date);
  }

  con_goto(22, 9);
  con_print("No.NAME         SCORE  LV   DATE");
  for (int i = 0; i < RANKING_SIZE; ++i) {
    con_goto(22, 10 + i);
    con_print("%2d:%-10s   %5d  %2d  %s\n", i + 1, table[i].name, table[i].score, table[i].level,
              table[i].date);
  }

  // Below a new first place (or the "Out of Lank" line) the prompt goes one
  // row lower.
  con_goto(29, place == 0 ? 23 : 22);
  con_text_colour(2);
  con_print_colour("REPLAY=SPACE    QUIT=ESC");
  con_text_colour(15);
  if (game.sound_on == 1) con_print("\a");
  // The game ends here; the machine's journal keeps what it reached.
  if (game.ranking_only != 1)
    journal_game_ranked(game.player_name, game.score, game.level, date, entered);
  return key_get() == CHAR_ESC ? 0 : 1;
}
