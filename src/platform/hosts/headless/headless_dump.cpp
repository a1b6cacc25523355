// The runner's snapshots: the machine's pictures (platform/picture.h) under
// one prefix.
#include <string>

#include "platform/hosts/headless/headless.h"
#include "platform/picture.h"

namespace headless {

std::string console_text() { return picture_console_text(); }

bool dump(const std::string& prefix) {
  // All three are tried, so that one failure still leaves the others.
  bool ok = picture_write_png(prefix + ".png");
  ok = picture_write_pgm(prefix + ".pgm") && ok;
  ok = picture_write_text(prefix + ".txt") && ok;
  return ok;
}

}  // namespace headless
