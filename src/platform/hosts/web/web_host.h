// The web host: the game on a page (web_host.cpp), started by the program's
// main as the desktop's is:
//
//   int main(int argc, char** argv) { return web_host_run<kadrix_main>(argc, argv); }
//
// The game is a template argument, not a pointer, so that the call to it is
// a direct one: the page suspends the game in its waits (Asyncify), which
// follows no indirect call.
#pragma once

// Before the game starts: the page's own options taken in (the language),
// recording on. Returns the game's arguments, game_argc of them.
char** web_host_begin(int argc, char** argv, int* game_argc);
// The game returned `status`: its journal is closed and the page says it has
// ended. Does not return.
[[noreturn]] void web_host_end(int status);

// Runs game_main on the page; never returns to the page.
template <int (*game_main)(int, char**)>
int web_host_run(int argc, char** argv) {
  int game_argc = 0;
  char** game_argv = web_host_begin(argc, argv, &game_argc);
  web_host_end(game_main(game_argc, game_argv));
}
