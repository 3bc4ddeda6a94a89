// Removal of unfinished temporary files on interrupt, on Windows: see
// interrupt.h. The console control handler (Ctrl-C, Ctrl-Break, the console
// window closing, log-off, shut-down) runs on a thread of its own. It takes
// the lock that BlockInterrupts holds, deletes every registered file (they are
// opened shared for deletion) and lets the system end the program as it would
// have, keeping the lock so that no new temporary file appears meanwhile.
#include <windows.h>

#include "platform/interrupt.h"
#include "platform/win_names.h"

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

// A thread, not a signal handler: building a name's wide form may allocate.
BOOL WINAPI OnControl(DWORD) {
  EnterCriticalSection(Guard());
  RemoveRegisteredTemps(
      [](const char* host_path, const TempPlace*) { DeleteFileW(FullPath(host_path).c_str()); });
  return FALSE;
}

}  // namespace

void InstallInterruptCleanup() {
  Guard();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

BlockInterrupts::BlockInterrupts() { EnterCriticalSection(Guard()); }

BlockInterrupts::~BlockInterrupts() { LeaveCriticalSection(Guard()); }

}  // namespace platform
