// Feeds any bytes to the ranking file's reader as the file's text, through
// the reader's buffer as a file would come. Every field must stay inside its
// entry, and a table read and written back must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/files.h"

namespace {

void check_terminated(const char* field, std::size_t size) {
  if (std::memchr(field, '\0', size) == nullptr) std::abort();
}

bool same_entry(const RankingEntry& a, const RankingEntry& b) {
  return std::strcmp(a.name, b.name) == 0 && a.score == b.score && a.level == b.level &&
         std::strcmp(a.date, b.date) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RankingEntry table[RANKING_SIZE];
  FileReader in;
  file_read_memory(&in, reinterpret_cast<const char*>(data), size);
  parse_ranking(in, table);
  for (const RankingEntry& entry : table) {
    check_terminated(entry.name, sizeof entry.name);
    check_terminated(entry.date, sizeof entry.date);
    if (entry.name[0] == '\0' || entry.date[0] == '\0') std::abort();
  }

  char text[RANKING_TEXT_SIZE];
  const int length = format_ranking(table, text, sizeof text);
  RankingEntry again[RANKING_SIZE];
  file_read_memory(&in, text, static_cast<size_t>(length));
  parse_ranking(in, again);
  for (int i = 0; i < RANKING_SIZE; ++i) {
    if (!same_entry(table[i], again[i])) std::abort();
  }
  return 0;
}
