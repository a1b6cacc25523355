// Placeholder until the program entry lands.
#include "shell/shell.h"
#include "platform/machine.h"
int kadrix_main(int, char**) { machine_exit(0); }
void parse_arguments(int, char**) {}
void print_usage() { machine_exit(0); }
void ask_player_name() {}
void start_graphics() {}
