// What the pieces of the web host tell each other, and what the page's side
// of the host (web_host.js) does for them.
//
// The game runs on the page's one thread. Where it waits, web_host.js puts
// it to sleep (Asyncify) and the browser gets on with its own work: drawing,
// sound, key events; the key events reach the machine through the functions
// below that the page calls while the game sleeps.
#pragma once
#include <cstdint>

extern "C" {
// --- web_host.js -----------------------------------------------------------
// Sleeps until performance.now() reaches deadline_ms; the picture may have
// changed and is shown while the game sleeps. The wait stands still while
// the page is hidden.
void web_sleep_until(double deadline_ms);
// Sleeps until a key or text has reached the machine.
void web_wait_input();
// The game has ended with this status: it sleeps for good, the page says so.
void web_end(int status);
void web_tone(double hz);
void web_beep();
// The game wrote this file (a path from its current folder, or a full one):
// it is taken as it stands and written to the browser's storage later, in
// order with the others.
void web_save_file(const char* name);
// Text for the page's terminal area: stream 1 or 2, UTF-8.
void web_terminal(int stream, const char* utf8, int length);

// --- called by the page (web_input.cpp, web_video.cpp) --------------------
// A physical key (the page's number for it) went down (repeat 0) or the
// keyboard repeats it (repeat 1), for its PC-98 key code; the machine counts
// the physical keys that hold one PC-98 key (platform/keyboard.h).
void web_key_down(int physical, int code, int repeat);
void web_key_up(int physical);
// One character of text typed right after its key's press (a Unicode code
// point).
void web_text(int code_point);
// The page lost the keyboard (hidden, or left): every key comes up.
void web_keys_lost();
// The picture as RGBA bytes when it differs from the one shown last, else 0.
uint8_t* web_frame();
// 1 while the console's cursor shows (the game reads a typed line).
int web_cursor_visible();
}

// --- between the host's own files ------------------------------------------
// The game ran since the picture was last looked at: it may have drawn.
void video_mark_changed();
