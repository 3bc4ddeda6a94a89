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

System* SetSystem(System* sys) {
  System* old = &Sys();
  current = sys;
  return old;
}

}  // namespace platform
