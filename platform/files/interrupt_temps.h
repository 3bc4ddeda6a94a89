// The temporary files to remove when the program is interrupted: the file
// calls register each before it exists and unregister it once it is gone,
// and the interrupt handler (platform/process/interrupt.h) removes those
// still registered.
#pragma once

#include <cstdint>

namespace platform {

// Holds off the interrupt handler, for the life of the guard, so that a
// temporary file is never created, renamed or removed unregistered. Only
// Windows needs it, where the handler runs on a thread of its own; a POSIX
// handler interrupts the program between two steps, and every name is
// registered before its file exists and unregistered after it is gone.
class BlockInterrupts {
 public:
  BlockInterrupts();
  ~BlockInterrupts();
  BlockInterrupts(const BlockInterrupts&) = delete;
  BlockInterrupts& operator=(const BlockInterrupts&) = delete;
};
// The files to remove on interrupt (interrupt_temps.cc); each system's
// handler (interrupt_posix.cc, interrupt_win.cc) removes them with its own
// call, which RemoveRegisteredTemps gives every registered path and, where
// it was placed, where the file lies.
void RegisterTemp(const char* host_path);
void UnregisterTemp(const char* host_path);

// Where a registered temporary file lies (POSIX): the descriptor of the
// folder it is made in, the file-system ids it is made with, and once it is
// made its device and inode (0 before). The handler removes the name only
// in that folder, and only while it leads to that file, so that a folder
// swapped meanwhile leads it nowhere else.
struct TempPlace {
  int folder = -1;
  bool other_ids = false;  // made with uid and gid below, not the run's own
  unsigned uid = 0;
  unsigned gid = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
// Placed before the file is made; made once it is there.
void PlaceTemp(const char* host_path, const TempPlace& place);
void MadeTemp(const char* host_path, std::uint64_t device, std::uint64_t inode);
// `place` is null for a path never placed.
void RemoveRegisteredTemps(void (*remove)(const char* host_path, const TempPlace* place));

}  // namespace platform
