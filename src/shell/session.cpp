// Placeholder until the session loop lands.
#include "shell/shell.h"
#include "platform/machine.h"
void run_session() { machine_exit(0); }
void title_screen() {}
void draw_shadow_text(int16_t, int16_t, int, const char*) {}
void reset_tone() {}
void flush_keys() {}
