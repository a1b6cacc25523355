// The desktop and the world ranking (docs/server.md): kadrix --day plays
// the server's game of the day (its clock and date), and with [online]
// server set in kadrix.ini every game of the run that entered the ranking
// is sent when the run ends. Nothing is ever sent unless the player set a
// server.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/hosts/sdl/sdl_parts.h"
#include "ranking_client.h"

namespace {

std::vector<std::string> kept;

}  // namespace

bool online_start_day(const std::string& url) {
  if (url.empty()) {
    host_terminal(2,
                  "KADRIX: --day wants the world ranking's address (kadrix --day http://...), "
                  "or [online] server in kadrix.ini\n");
    return false;
  }
  int64_t clock = 0;
  int year = 0, month = 0, day = 0;
  std::string error;
  if (!ranking_day(url, clock, year, month, day, error)) {
    host_terminal(2, "KADRIX: " + error + "\n");
    return false;
  }
  timing_set_day(clock, year, month, day);
  char line[160];
  std::snprintf(line, sizeof line, "KADRIX: today's game of %04d-%02d-%02d from %s\n", year,
                month, day, url.c_str());
  host_terminal(1, line);
  return true;
}

void online_file_written(const char* path) {
  if (desktop_settings().online_server.empty()) return;
  // A game that entered the ranking: KADRIX.REC/YYYYMMDD-HHMMSS-SCORE-NAME.rec.
  const std::string name(path);
  const size_t slash = name.rfind('/');
  const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
  int dashes = 0;
  for (const char c : file) dashes += c == '-';
  if (name.find("KADRIX.REC/") == std::string::npos || dashes < 3 ||
      file.size() < 4 || file.compare(file.size() - 4, 4, ".rec") != 0) {
    return;
  }
  for (const std::string& k : kept) {
    if (k == name) return;
  }
  kept.push_back(name);
}

void online_send_kept() {
  const std::string& url = desktop_settings().online_server;
  for (const std::string& path : kept) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) continue;
    host_terminal(1, "KADRIX: sending " + path + " to " + url + "\n");
    std::fflush(stdout);
    ranking_send(url, bytes.str());
  }
  kept.clear();
}
