// The hold on the temporary files on Windows (BlockInterrupts, see
// interrupt_temps.h): one lock, which the interrupt handler, on a thread of
// its own, takes as well.
#include <windows.h>

#include "platform/files/interrupt_temps.h"

namespace platform {
namespace {

struct Lock {
  Lock() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
};

CRITICAL_SECTION* Guard() {
  static Lock lock;
  return &lock.section;
}

}  // namespace

BlockInterrupts::BlockInterrupts() { EnterCriticalSection(Guard()); }

BlockInterrupts::~BlockInterrupts() { LeaveCriticalSection(Guard()); }

}  // namespace platform
