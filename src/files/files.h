// Files and interruptions: the ranking file and screen, the suspend file and
// dialog, the panic screen.
#pragma once
#include <cstdint>

#include "platform/file.h"

// The ranking screen: 1 to play again, 0 to quit.
int16_t show_ranking();
// The suspend/quit dialog: 1 when the game is to end, 0 to play on.
int16_t suspend_dialog();
// Writes the suspend file; 1 when it was written.
int16_t write_suspend_file();
// The /C option: reads the suspend file into the game state.
void read_suspend_file();
// Hides the game behind the panic text until a key is pressed.
void panic_screen();

// --- the file formats, for the screens above, the tests and the fuzzers ---
constexpr int RANKING_SIZE = 10;
constexpr int RANKING_NAME_SIZE = 10;  // bytes of a name, without its terminator
constexpr int RANKING_DATE_SIZE = 8;   // YY/MM/DD
// Bytes of a ranking file as the game writes it: ten lines of at most
// 10 + 1 + 6 + 1 + 6 + 1 + 8 + 2 bytes.
constexpr int RANKING_TEXT_SIZE = 512;

// One line of the ranking.
struct RankingEntry {
  char name[RANKING_NAME_SIZE + 1];
  int16_t score;
  int16_t level;
  char date[RANKING_DATE_SIZE + 1];
};

// The ten entries of a ranking file, read from `in`, best first; a field
// that cannot be read keeps the value of the default entry (None, 0, 0,
// --/--/--). Only as much of the file is read as the ten entries take.
void parse_ranking(FileReader& in, RankingEntry* table);
// The file's text of the ten entries, CR LF line ends; its length in bytes.
int format_ranking(const RankingEntry* table, char* text, int capacity);
// Reads the suspend file from `in` into player_name, score, lives and level,
// field by field up to the first that cannot be read.
void parse_suspend(FileReader& in);
