// kadrix-headless --verify: the recording is played again as it is, with
// no pictures, tones or state written, in an empty folder of its own so
// that the player's files are neither read nor changed; it stops at the
// ranking screen of the game the recording is about.
#include "headless_verify.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.h"
#include "platform/hosts/headless/headless.h"
#include "platform/recording/journal.h"
#include "platform/sjis.h"
#include "shell/shell.h"

namespace {

// "Bob, score 123, level 1, 26/12/20".
std::string shown(const recording::RankedGame& game) {
  return sjis_to_utf8(game.name) + ", score " + std::to_string(game.score) + ", level " +
         std::to_string(game.level) + ", " + game.date;
}

// The line the game writes into KADRIX.SCR for this ranking, as UTF-8.
std::string ranking_line(const recording::RankedGame& game) {
  RankingEntry entry{};
  std::snprintf(entry.name, sizeof entry.name, "%.*s", RANKING_NAME_SIZE, game.name.c_str());
  entry.score = static_cast<int16_t>(game.score);
  entry.level = static_cast<int16_t>(game.level);
  std::snprintf(entry.date, sizeof entry.date, "%.*s", RANKING_DATE_SIZE, game.date.c_str());
  char line[RANKING_TEXT_SIZE];
  const int n = format_ranking_line(entry, line, sizeof line);
  std::string text(line, n > 0 ? static_cast<size_t>(n) : 0);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return sjis_to_utf8(text);
}

// What the replay reached, and the line it wrote into the ranking; a game
// below the ten best wrote none.
std::string reached(const recording::RankedGame& game, bool entered) {
  if (!entered) return shown(game) + "; it did not enter KADRIX.SCR";
  return shown(game) + "; its line in KADRIX.SCR: \"" + ranking_line(game) + "\"";
}

}  // namespace

int verify_recording(const recording::Recording& recording) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  std::string folder = (error ? std::filesystem::path("/tmp") : base) / "kadrix-verify-XXXXXX";
  std::vector<char> home(4096);
  if (mkdtemp(folder.data()) == nullptr || getcwd(home.data(), home.size()) == nullptr ||
      chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "kadrix-headless: no folder to replay in: %s\n", std::strerror(errno));
    return VERIFY_NO_RECORDING;
  }

  headless::ReplayOptions options;
  options.config.keep_tones = false;
  options.stop_at_ranking = recording.game;
  options.entry = kadrix_main;
  const headless::ReplayResult replay = headless::replay(recording, options);
  if (chdir(home.data()) != 0) std::perror("kadrix-headless: back to the runner's folder");
  std::filesystem::remove_all(folder, error);

  using Outcome = recording::ReplaySource::Outcome;
  if (replay.outcome == Outcome::Short) {
    std::fprintf(stderr, "kadrix-headless: %s\n", replay.message.c_str());
    return VERIFY_NO_RECORDING;
  }
  // The game may reach its ranking before the recording ends; a recording
  // that ends mid-game is refused all the same, as --replay refuses it.
  const bool has_end =
      !recording.entries.empty() && recording.entries.back().kind == recording::Entry::Kind::End;
  if (!has_end) {
    std::fprintf(stderr,
                 "kadrix-headless: line %d: the recording ends mid-game (it has no end line)\n",
                 recording.lines);
    return VERIFY_NO_RECORDING;
  }
  if (!recording.claim) {
    std::printf("not verified: the recording claims no ranking\n");
    return VERIFY_FAILED;
  }
  if (replay.outcome == Outcome::RankingReached) {
    const recording::RankedGame& game = replay.rankings.back();
    if (game == *recording.claim && replay.resumed) {
      // The recording shows the saved game's file, not how its score was made.
      std::printf(
          "not verified: the replay reaches %s, but game %d resumed a saved game, "
          "whose score began in KADRIX.DAT\n",
          reached(game, replay.last_entered).c_str(), recording.game);
      return VERIFY_FAILED;
    }
    if (game == *recording.claim) {
      std::printf("verified: %s\n", reached(game, replay.last_entered).c_str());
      return VERIFY_OK;
    }
    std::printf("not verified: the replay reaches %s, the recording claims %s\n",
                reached(game, replay.last_entered).c_str(), shown(*recording.claim).c_str());
    return VERIFY_FAILED;
  }
  if (replay.outcome == Outcome::Diverged) {
    std::printf("not verified: %s\n", replay.message.c_str());
  } else {
    std::printf("not verified: the replay ends at %lld without reaching the ranking of game %d\n",
                static_cast<long long>(replay.run.end_ms), recording.game);
  }
  return VERIFY_FAILED;
}
