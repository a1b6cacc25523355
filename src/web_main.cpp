// The browser game: KADRIX on a page.
#include "platform/hosts/web/web_host.h"
#include "shell/shell.h"

int main(int argc, char** argv) { return web_host_run<kadrix_main>(argc, argv); }
