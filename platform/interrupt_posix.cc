// Removal of unfinished temporary files on interrupt: see interrupt.h.
#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/terminal.h"

namespace platform {
namespace {

// Every signal whose default action ends the program and that a user, a
// terminal or a limit may send while a file is being written.
const int kCleanupSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                               SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

void OnSignal(int sig) {
  PutBackTerminalMode();  // a line editor may have the terminal in raw mode
  RemoveRegisteredTemps([](const char* host_path) { unlink(host_path); });
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallInterruptCleanup() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kCleanupSignals) {
    // Only a signal that would end the program: one ignored by whoever
    // started it (nohup) stays ignored, one already handled (a profiler's
    // SIGPROF) stays handled.
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_DFL) continue;
    sigaction(sig, &sa, nullptr);
  }
  signal(SIGPIPE, SIG_IGN);  // a closed console must not kill a save half way
  // A write beyond the file size limit then fails like a full disk, and the
  // write is undone as any failed one.
  signal(SIGXFSZ, SIG_IGN);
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

}  // namespace platform
