// Placeholder until the console lands.
#include "platform/console.h"
void con_clear() {}
void con_goto(int, int) {}
void con_print(const char*, ...) {}
void con_print_colour(const char*, ...) {}
void con_text_colour(int) {}
void con_print_error(const char*, ...) {}
void con_write(const char*, size_t) {}
void con_read_line(char* buffer, int capacity) { if (capacity > 0) buffer[0] = 0; }
void con_set_echo(int) {}
static ConCell blank{0x20, 7, 0};
const ConCell& con_cell(int, int) { return blank; }
int con_cursor_column() { return 1; }
int con_cursor_row() { return 1; }
bool con_cursor_visible() { return false; }
void con_set_cursor_visible(bool) {}
void con_reset() {}
