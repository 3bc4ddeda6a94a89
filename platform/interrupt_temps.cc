// The temporary files to remove on interrupt, the same on every system: a
// fixed table, so that a handler reads it without touching an allocator,
// with each slot marked used through a lock-free atomic.
#include <atomic>
#include <cstring>

#include "platform/interrupt.h"

namespace platform {
namespace {

constexpr int kSlots = 8;
constexpr int kPathMax = 4096;

static_assert(std::atomic<int>::is_always_lock_free, "a slot mark a signal handler may read");

char paths[kSlots][kPathMax];
std::atomic<int> used[kSlots];

}  // namespace

void RegisterTemp(const char* host_path) {
  if (std::strlen(host_path) >= kPathMax) return;
  for (int i = 0; i < kSlots; ++i) {
    if (!used[i]) {
      std::strcpy(paths[i], host_path);
      used[i] = 1;
      return;
    }
  }
}

void UnregisterTemp(const char* host_path) {
  for (int i = 0; i < kSlots; ++i) {
    if (used[i] && std::strcmp(paths[i], host_path) == 0) {
      used[i] = 0;
      return;
    }
  }
}

void RemoveRegisteredTemps(void (*remove)(const char* host_path)) {
  for (int i = 0; i < kSlots; ++i) {
    if (used[i]) remove(paths[i]);
  }
}

}  // namespace platform
