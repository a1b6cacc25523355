// Feeds any bytes to kadrix-headless as a recording. One it refuses must say
// on which line, and that line must be in the text; one it takes is played
// again on the virtual clock (stopped after ten minutes of play) and must
// end as the game ends it, as the recording ends, or where the replay parts
// from the recording or finds it cut short, with its reason. An invariant
// check that fails (70) or a crash is a find.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/hosts/headless/headless.h"
#include "platform/recording/recording.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (const char c : text) lines += c == '\n' ? 1 : 0;

  recording::Recording recording;
  std::string error;
  if (!recording::parse_recording(text, recording, error)) {
    if (error.rfind("not a recording", 0) == 0) return 0;
    fuzz::expect(error.rfind("line ", 0) == 0, "a refusal names its line");
    const int line = std::atoi(error.c_str() + 5);
    fuzz::expect(line >= 1 && line <= lines, "the refused line is in the text");
    return 0;
  }
  fuzz::expect(recording.lines <= lines, "the recording counts its lines");

  const fuzz::ScratchDir scratch;
  headless::ReplayOptions options;
  options.config.until_ms = 600'000;
  options.config.keep_tones = false;
  options.entry = kadrix_main;
  const headless::ReplayResult replay = headless::replay(recording, options);
  const headless::Result& r = replay.run;

  using Outcome = recording::ReplaySource::Outcome;
  switch (replay.outcome) {
    case Outcome::Playing:
      fuzz::expect(r.status == 0 || r.status == 1 || r.status == headless::STATUS_UNTIL_REACHED,
                   "a replay that follows ends as the game or the clock ends it");
      break;
    case Outcome::Ended:
      fuzz::expect(r.status == headless::STATUS_NO_KEY_LEFT, "a recording's end is status 3");
      break;
    case Outcome::Short:
      fuzz::expect(r.status == recording::STATUS_RECORDING_SHORT, "a recording cut short is 2");
      break;
    case Outcome::Diverged:
      fuzz::expect(r.status == recording::STATUS_DIVERGED, "a divergence is status 5");
      fuzz::expect(replay.message.rfind("divergence at ", 0) == 0, "a divergence says when");
      break;
    case Outcome::RankingReached:
      fuzz::expect(false, "no ranking to stop at was asked for");
  }
  return 0;
}
