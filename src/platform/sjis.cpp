// Placeholder until the code tables land.
#include "platform/sjis.h"
std::string utf8_to_sjis(std::string_view utf8) { return std::string(utf8); }
std::string sjis_to_utf8(std::string_view sjis) { return std::string(sjis); }
bool is_valid_utf8(std::string_view) { return true; }
