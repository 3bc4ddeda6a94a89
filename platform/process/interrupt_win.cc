// Removal of unfinished temporary files on interrupt, on Windows: see
// interrupt.h. The console control handler (Ctrl-C, Ctrl-Break, the console
// window closing, log-off, shut-down) runs on a thread of its own. It takes
// the lock that BlockInterrupts holds (interrupt_temps_win.cc), deletes
// every registered file (they are opened shared for deletion) and lets the
// system end the program as it would have, keeping the lock so that no new
// temporary file appears meanwhile.
#include <windows.h>

#include "platform/files/interrupt_temps.h"
#include "platform/files/win_names.h"
#include "platform/process/interrupt.h"

namespace platform {
namespace {

// A thread, not a signal handler: building a name's wide form may allocate.
BOOL WINAPI OnControl(DWORD) {
  new BlockInterrupts;  // held until the end: no temporary file appears meanwhile
  RemoveRegisteredTemps(
      [](const char* host_path, const TempPlace*) { DeleteFileW(FullPath(host_path).c_str()); });
  return FALSE;
}

}  // namespace

void InstallInterruptCleanup() {
  { BlockInterrupts made; }  // the lock exists before the handler's thread may want it
  SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace platform
