// Placeholder until the note player lands.
#include "sound/notes.h"
int16_t play_notes(const char*, const char*) { return 0; }
