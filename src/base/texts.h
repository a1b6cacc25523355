// The game's own texts as the console shows them (Shift-JIS), and the
// ASCII ones the graphics draw. The Japanese texts are written in UTF-8 in
// texts.cpp and converted once, the first time each one is asked for. The
// console texts come in the language the machine is set to
// (machine_language): the game's Japanese, or English on request.
#pragma once
#include <string>

// True when the game's console texts are to be shown in English.
bool texts_in_english();

// The name a player has until one is given; a name equal to it asks for one.
constexpr const char* DEFAULT_PLAYER_NAME = "Someone";

// The start-up banner, first line of the name prompt and of the usage text.
const std::string& banner_text();
// The name prompt; %s takes the banner.
const std::string& name_prompt_pattern();
// The usage text's heading; %s takes the banner.
const std::string& usage_heading_pattern();
// The usage lines before the frame-wait line, each with its line break.
const std::string& usage_option_lines();
// The frame-wait line; %d takes the default frame wait.
const std::string& usage_wait_pattern();
// The last usage line, with its line break.
const std::string& usage_resume_line();

// The two lines of a graphics start-up failure.
constexpr const char* GRAPHICS_ERROR_PATTERN = "Graphics error: %s\n";
constexpr const char* HALT_PROMPT = "Press any key to halt:";

// The shadowed texts of the title and of the game's end.
constexpr const char* TITLE_TEXT = "KADRIX";
constexpr const char* START_PROMPT_TEXT = "HIT SPACE to START";
constexpr const char* GAME_OVER_TEXT = "GAME OVER";
