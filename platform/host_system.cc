// What the two host systems do alike: see host_system.h.
#include "platform/host_system.h"

#include <cstdlib>

#include "platform/interrupt.h"

namespace platform {

int CreateTempBeside(const std::string& target, unsigned long process, int exists,
                     const std::function<int(const std::string& name)>& create, std::string* temp) {
  static unsigned counter = 0;
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = target + "." + std::to_string(process) + "." + std::to_string(++counter) + ".tmp";
    // Registered before it exists, so that no interrupt finds it there but
    // not registered; removing a name not yet made does no harm.
    RegisterTemp(name.c_str());
    int rc = create(name);
    if (rc == 0) {
      *temp = name;
      return 0;
    }
    UnregisterTemp(name.c_str());
    if (rc != exists) return rc;
  }
  return exists;
}

void* HostSystemBase::ReserveBlock(std::size_t bytes) { return std::malloc(bytes); }

void HostSystemBase::ReleaseBlock(void* block) { std::free(block); }

}  // namespace platform
