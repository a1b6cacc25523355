// Placeholder until the desktop host lands.
#include <stdexcept>
#include "platform/host.h"
#include "platform/hosts/sdl/sdl_host.h"
int sdl_host_run(int argc, char** argv, int (*game_main)(int, char**)) { return game_main(argc, argv); }
void host_poll() {}
void host_wait_ms(int) {}
void host_wait_key() {}
void host_tone(int) {}
void host_beep() {}
void host_exit(int status) { throw std::runtime_error("exit " + std::to_string(status)); }
int64_t host_clock_seconds() { return 0; }
void host_today(int* y, int* m, int* d) { *y = 2000; *m = 1; *d = 1; }
int host_open_display() { return 0; }
void host_close_display() {}
void host_terminal(int, std::string_view) {}
