// Removal of unfinished temporary files on interrupt, on Windows: see
// interrupt.h. The console control handler (Ctrl-C, Ctrl-Break, the console
// window closing, log-off, shut-down) runs on a thread of its own. It takes
// the lock that BlockInterrupts holds, deletes every registered file (they are
// opened shared for deletion) and lets the system end the program as it would
// have, keeping the lock so that no new temporary file appears meanwhile.
#include <windows.h>

#include <cstring>

#include "platform/interrupt.h"

namespace platform {
namespace {

constexpr int kSlots = 8;
constexpr int kPathMax = 4096;

char paths[kSlots][kPathMax];
volatile LONG used[kSlots];

struct Lock {
  Lock() { InitializeCriticalSection(&section); }
  CRITICAL_SECTION section;
};

CRITICAL_SECTION* Guard() {
  static Lock lock;
  return &lock.section;
}

BOOL WINAPI OnControl(DWORD) {
  EnterCriticalSection(Guard());
  for (int i = 0; i < kSlots; ++i) {
    if (used[i]) DeleteFileA(paths[i]);
  }
  return FALSE;
}

}  // namespace

void InstallInterruptCleanup() {
  Guard();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

BlockInterrupts::BlockInterrupts() { EnterCriticalSection(Guard()); }

BlockInterrupts::~BlockInterrupts() { LeaveCriticalSection(Guard()); }

void RegisterTemp(const char* host_path) {
  if (std::strlen(host_path) >= kPathMax) return;
  for (int i = 0; i < kSlots; ++i) {
    if (!used[i]) {
      std::strcpy(paths[i], host_path);
      InterlockedExchange(&used[i], 1);
      return;
    }
  }
}

void UnregisterTemp(const char* host_path) {
  for (int i = 0; i < kSlots; ++i) {
    if (used[i] && std::strcmp(paths[i], host_path) == 0) {
      InterlockedExchange(&used[i], 0);
      return;
    }
  }
}

}  // namespace platform
