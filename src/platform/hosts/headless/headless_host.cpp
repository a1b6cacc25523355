// Placeholder until the headless host lands.
#include <stdexcept>
#include "platform/host.h"
#include "platform/hosts/headless/headless.h"
namespace headless {
bool parse_script(std::string_view, Script&, std::string&) { return true; }
Result run(const Config&, const std::function<int()>& body) { Result r; r.status = body(); return r; }
int64_t now_ms() { return 0; }
bool dump(const std::string&) { return false; }
std::string console_text() { return {}; }
}  // namespace headless
void host_poll() {}
void host_wait_ms(int) {}
void host_wait_key() {}
void host_tone(int) {}
void host_beep() {}
void host_exit(int status) { throw std::runtime_error("exit " + std::to_string(status)); }
int64_t host_clock_seconds() { return 0; }
void host_today(int* y, int* m, int* d) { *y = 2000; *m = 1; *d = 1; }
int host_open_display() { return 0; }
void host_close_display() {}
void host_terminal(int, std::string_view) {}
