// The temporary files to remove on interrupt, the same on every system: a
// fixed table, so that a handler reads it without touching an allocator,
// with each slot marked used through a lock-free atomic.
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/files/interrupt_temps.h"

namespace platform {
namespace {

constexpr int kSlots = 8;
constexpr int kPathMax = 4096;

static_assert(std::atomic<int>::is_always_lock_free, "a slot mark a signal handler may read");
static_assert(std::atomic<std::uint64_t>::is_always_lock_free,
              "an inode a signal handler may read");

char paths[kSlots][kPathMax];
std::atomic<int> used[kSlots];
// Where each slot's file lies, once placed: its fields are written before
// `placed` is set, and the file's inode once it is made.
TempPlace places[kSlots];
std::atomic<int> placed[kSlots];
std::atomic<std::uint64_t> inodes[kSlots];

int SlotOf(const char* host_path) {
  for (int i = 0; i < kSlots; ++i) {
    if (used[i] && std::strcmp(paths[i], host_path) == 0) return i;
  }
  return -1;
}

}  // namespace

void RegisterTemp(const char* host_path) {
  if (std::strlen(host_path) >= kPathMax) return;
  for (int i = 0; i < kSlots; ++i) {
    if (!used[i]) {
      std::strcpy(paths[i], host_path);
      placed[i] = 0;
      inodes[i] = 0;
      used[i] = 1;
      return;
    }
  }
}

void PlaceTemp(const char* host_path, const TempPlace& place) {
  int i = SlotOf(host_path);
  if (i < 0) return;
  placed[i] = 0;
  inodes[i] = 0;
  places[i] = place;
  placed[i] = 1;
}

void MadeTemp(const char* host_path, std::uint64_t device, std::uint64_t inode) {
  int i = SlotOf(host_path);
  if (i < 0 || !placed[i]) return;
  places[i].device = device;
  inodes[i] = inode;
}

void UnregisterTemp(const char* host_path) {
  int i = SlotOf(host_path);
  if (i >= 0) used[i] = 0;
}

void RemoveRegisteredTemps(void (*remove)(const char* host_path, const TempPlace* place)) {
  for (int i = 0; i < kSlots; ++i) {
    if (!used[i]) continue;
    TempPlace at = places[i];
    at.inode = inodes[i];
    remove(paths[i], placed[i] ? &at : nullptr);
  }
}

}  // namespace platform
