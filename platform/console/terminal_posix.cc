// The terminal behind standard input: see terminal.h. Everything a signal
// handler touches here is fixed storage and async-signal-safe calls.
#include "platform/console/terminal.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

struct termios kept_mode;
volatile sig_atomic_t mode_kept = 0;
volatile sig_atomic_t continued = 0;

// Raises `sig` with its default action, even where it is blocked: the
// program stops or ends as the signal would have it.
void RaiseAsDefault(int sig) {
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
}

void OnStop(int);

// Without SA_RESTART, so that a read waiting for a key learns that the
// program went on.
void CatchStop() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTSTP, &sa, nullptr);
}

// Ctrl-Z while the editor has the terminal: its own mode back, stop, and on
// going on the editor's mode again and a note to show the line afresh.
void OnStop(int) {
  int saved_errno = errno;
  struct termios editing;
  bool had_mode = mode_kept && tcgetattr(0, &editing) == 0;
  if (had_mode) tcsetattr(0, TCSANOW, &kept_mode);
  RaiseAsDefault(SIGTSTP);
  CatchStop();  // going on after fg
  if (had_mode && mode_kept) {
    tcsetattr(0, TCSANOW, &editing);
    continued = 1;
  }
  errno = saved_errno;
}

}  // namespace

bool TerminalThere() {
  struct termios t;
  return tcgetattr(0, &t) == 0;
}

bool TerminalGone() {
  struct termios t;
  // A hung-up terminal refuses its requests with EIO; anything else that is
  // not a terminal says ENOTTY.
  return tcgetattr(0, &t) != 0 && errno == EIO;
}

void HoldTerminalMode() {
  static bool stop_handler = false;
  if (tcgetattr(0, &kept_mode) != 0) return;
  mode_kept = 1;
  continued = 0;
  if (!stop_handler) {
    // A stop ignored by whoever started the program stays ignored.
    struct sigaction old;
    if (sigaction(SIGTSTP, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) CatchStop();
    stop_handler = true;
  }
}

void ReleaseTerminalMode() {
  if (!mode_kept) return;
  tcsetattr(0, TCSADRAIN, &kept_mode);
  mode_kept = 0;
}

void PutBackTerminalMode() {
  if (!mode_kept) return;
  // While another process group has the terminal (a shell after Ctrl-Z, whose
  // stop put the mode back already) a change would stop the program again by
  // SIGTTOU, before it could end.
  pid_t owner = tcgetpgrp(0);
  if (owner != -1 && owner != getpgrp()) return;
  tcsetattr(0, TCSANOW, &kept_mode);
}

bool TakeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void EndAsHangUp() {
  PutBackTerminalMode();
  mode_kept = 0;
  raise(SIGHUP);
  // Only a blocked or ignored hang-up gets here; it ends the program anyway.
  RaiseAsDefault(SIGHUP);
  // Not reached: the default action ends the program within the raise. An
  // exit with the hang-up's status here would pass for it if it did not.
  std::abort();
}

}  // namespace platform
