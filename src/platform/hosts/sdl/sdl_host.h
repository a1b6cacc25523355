// The desktop host: an SDL2 window, square-wave sound and the keyboard.
#pragma once

// Opens the window, runs game_main, and returns the program's exit status.
int sdl_host_run(int argc, char** argv, int (*game_main)(int, char**));
