// The program shell: program entry and command line, session loop, title and
// game over.
#pragma once
#include <cstdint>

// The program entry: takes the command line (argv[0] is the program's name)
// and runs the game. Ends the program through machine_exit.
int kadrix_main(int argc, char** argv);

// The pass over the arguments, last to first; may end the program (usage).
void parse_arguments(int argc, char** argv);
// The usage text; ends the program.
[[noreturn]] void print_usage();
// The name prompt.
void ask_player_name();
// Starts the graphics surface, or stops the program with status 1.
void start_graphics();
// The text size of every game text (24 x 32 cells) and the screen's
// measures; done once, right after the graphics start.
void set_up_text_and_measures();
// The stop after a failed graphics start-up: the error and a key, status 1.
[[noreturn]] void halt_on_graphics_error(int code);

// The session: title, rounds, game over, ranking, replay, shut-down.
[[noreturn]] void run_session();
void title_screen();
