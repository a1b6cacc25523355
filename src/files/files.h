// Files and interruptions: the ranking file and screen, the suspend file and
// dialog, the panic screen.
#pragma once
#include <cstdint>

// The ranking screen: 1 to play again, 0 to quit.
int16_t show_ranking();
// The suspend/quit dialog: 1 when the game is to end, 0 to play on.
int16_t suspend_dialog();
// Writes the suspend file; 1 when it was written.
int16_t write_suspend_file();
// The /C option: reads the suspend file into the game state.
void read_suspend_file();
// Hides the game behind the panic text until a key is pressed.
void panic_screen();
