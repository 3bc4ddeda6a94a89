// The system in use: the host's, or a stand-in put in its place by a test.
#include "platform/system.h"

namespace platform {
namespace {
System* current = nullptr;
}  // namespace

System& Sys() { return current != nullptr ? *current : HostSystem(); }

System* SetSystem(System* sys) {
  System* old = &Sys();
  current = sys;
  return old;
}

}  // namespace platform
