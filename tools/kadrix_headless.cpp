// kadrix-headless: the game on a virtual clock with scripted input.
// Placeholder until the runner lands.
#include "shell/shell.h"
int main(int, char**) { return 0; }
