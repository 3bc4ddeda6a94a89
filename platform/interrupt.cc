// Removal of unfinished temporary files on interrupt: see interrupt.h.
// The table is fixed so that the handler touches no allocator.
#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/terminal.h"

namespace platform {
namespace {

constexpr int kSlots = 8;
constexpr int kPathMax = 4096;

const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

char paths[kSlots][kPathMax];
volatile sig_atomic_t used[kSlots];

void OnSignal(int sig) {
  PutBackTerminalMode();  // a line editor may have the terminal in raw mode
  for (int i = 0; i < kSlots; ++i) {
    if (used[i]) unlink(paths[i]);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallInterruptCleanup() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kCleanupSignals) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed console must not kill a save half way
}

static_assert(sizeof(sigset_t) <= sizeof(unsigned long long[16]), "signal mask fits");

BlockInterrupts::BlockInterrupts() {
  sigset_t block;
  sigemptyset(&block);
  for (int sig : kCleanupSignals) sigaddset(&block, sig);
  sigprocmask(SIG_BLOCK, &block, reinterpret_cast<sigset_t*>(saved_));
}

BlockInterrupts::~BlockInterrupts() {
  sigprocmask(SIG_SETMASK, reinterpret_cast<sigset_t*>(saved_), nullptr);
}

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

}  // namespace platform
