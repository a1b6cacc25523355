// The note-string player behind every melody of the game.
#pragma once
#include <cstdint>

// Plays `notes` in step with `lengths`, blocking; returns the number of
// characters of the note string.
int16_t play_notes(const char* notes, const char* lengths);
