// Placeholder until the files land.
#include "files/files.h"
int16_t show_ranking() { return 0; }
int16_t suspend_dialog() { return 0; }
int16_t write_suspend_file() { return 0; }
void read_suspend_file() {}
void panic_screen() {}
