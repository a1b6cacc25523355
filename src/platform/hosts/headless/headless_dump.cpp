// Dumps of the machine as it stands: picture, raw surface and console text.
#include "platform/hosts/headless/headless.h"

namespace headless {

bool dump(const std::string&) { return false; }

std::string console_text() { return {}; }

}  // namespace headless
