// The desktop game: KADRIX in a window.
#include "platform/hosts/sdl/sdl_host.h"
#include "shell/shell.h"

int main(int argc, char** argv) { return sdl_host_run(argc, argv, kadrix_main); }
