// The system in use: the host's, or a stand-in put in its place by a test.
#include "platform/system.h"

namespace platform {
namespace {
System* current = nullptr;
std::string start_path;
}  // namespace

void SetStartPath(std::string_view path) { start_path = path; }
const std::string& StartPath() { return start_path; }

System& Sys() {
  if (current == nullptr) current = &HostSystem();
  return *current;
}

bool LocaleIsUtf8(std::string_view locale) {
  for (std::size_t i = 0; i < locale.size(); ++i) {
    auto lower = [&](std::size_t k) { return k < locale.size() ? locale[k] | 0x20 : 0; };
    if (lower(i) != 'u' || lower(i + 1) != 't' || lower(i + 2) != 'f') continue;
    std::size_t k = i + 3;
    if (k < locale.size() && locale[k] == '-') ++k;
    if (k < locale.size() && locale[k] == '8') return true;
  }
  return false;
}

System* SetSystem(System* sys) {
  System* old = &Sys();
  current = sys;
  return old;
}

}  // namespace platform
