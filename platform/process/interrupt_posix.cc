// Removal of unfinished temporary files on interrupt: see interrupt.h.
#include "platform/process/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/console/terminal.h"

namespace platform {
namespace {

// Every signal whose default action ends the program and that a user, a
// terminal or a limit may send while a file is being written.
const int kCleanupSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                               SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// Removes a temporary file by its name in the folder it was made in, with
// the ids it was made with, while the name leads to the file made (a file
// not yet known by its inode was made with that name an instant ago). A path
// never placed has no file yet.
void RemoveTemp(const char* host_path, const TempPlace* at) {
  if (at == nullptr || at->folder < 0) return;
  const char* slash = std::strrchr(host_path, '/');
  const char* leaf = slash == nullptr ? host_path : slash + 1;
  // The run's own ids, or those it made the file with; the signal may have
  // come while it worked with others.
  setfsgid(at->other_ids ? at->gid : getegid());
  setfsuid(at->other_ids ? at->uid : geteuid());
  struct stat st;
  if (at->inode == 0 || (fstatat(at->folder, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                         st.st_dev == at->device && st.st_ino == at->inode)) {
    unlinkat(at->folder, leaf, 0);
  }
}

void OnSignal(int sig) {
  PutBackTerminalMode();  // a line editor may have the terminal in raw mode
  RemoveRegisteredTemps(RemoveTemp);
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallInterruptCleanup() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  // Only a signal that would end the program: one ignored by whoever
  // started it (nohup) stays ignored, one already handled (a profiler's
  // SIGPROF) stays handled. Each is set and its old action read back in one
  // call, and put back when it was not the default; the signals are held
  // meanwhile, so none reaches the handler in between, and one that was
  // ignored and arrived meanwhile is dropped when it is ignored again.
  sigset_t held, saved;
  sigemptyset(&held);
  for (int sig : kCleanupSignals) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, &saved);
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    if (sigaction(sig, &sa, &old) == 0 && old.sa_handler != SIG_DFL) sigaction(sig, &old, nullptr);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed console must not kill a save half way
  // A write beyond the file size limit then fails like a full disk, and the
  // write is undone as any failed one.
  signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
