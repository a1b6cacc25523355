// The bot's play as a recording: what "watch the computer play" on the page
// shows, and what the watching benchmarks jump about in.
//
//   const std::string text = bot::record_play(1, 600000, "ten.rec", kadrix_main);
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace bot {

// The bot, its chance seeded by `seed`, plays the game (`entry`, the
// program's kadrix_main) on the virtual clock for `ms` milliseconds, the
// journal recording the run into the file `path`. Returns the recording's
// text as read back from there ("" when it cannot be read).
std::string record_play(uint64_t seed, int64_t ms, const char* path,
                        const std::function<int(int, char**)>& entry);

}  // namespace bot
