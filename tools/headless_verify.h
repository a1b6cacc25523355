// kadrix-headless --verify: a recording replayed to the ranking it claims.
#pragma once
#include "platform/recording/recording.h"

// Exit statuses of --verify.
constexpr int VERIFY_OK = 0;
constexpr int VERIFY_FAILED = 1;
constexpr int VERIFY_NO_RECORDING = 2;

// Replays the recording in a folder of its own, prints one line (what the
// replay reached, and the ranking line it would write) and returns the
// status: VERIFY_OK when the ranking of the recording's game is exactly the
// one its header claims.
int verify_recording(const recording::Recording& recording);
