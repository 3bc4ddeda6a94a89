// The system in use: the host's, or a stand-in put in its place by a test.
#include "platform/system.h"

namespace platform {
namespace {
System* current = nullptr;
}  // namespace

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
