// The program at a pseudo-terminal: see pty_session.h.
#include "tests/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

namespace orvtest {
namespace {

// Each wait below starts its own 20 seconds, so a test that makes several waits can take longer
// than this in all.
constexpr auto kPatience = std::chrono::seconds(20);

bool Before(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() < deadline;
}

// True when the process sleeps in a read, or in a poll without a timeout
// (/proc/<pid>/syscall: the call's number and its arguments in hex; a
// process that runs shows "running").
bool WaitsWithoutTimeLimit(pid_t pid) {
  // The fields are the call's number and then its first three arguments. For poll and ppoll the
  // third argument is the timeout; "running" fails to parse as a number and gives false.
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd, fds_or_buf, third;
  if (!(call >> number >> fd >> fds_or_buf >> third)) return false;
  unsigned long long timeout = std::stoull(third, nullptr, 16);
  if (number == SYS_read) return true;
#ifdef SYS_poll
  // poll takes an int, so only the low 32 bits count: 0xffffffff and 0xffffffffffffffff both
  // become -1, no limit.
  if (number == SYS_poll) return static_cast<int>(timeout) == -1;
#endif
  // ppoll takes a pointer to its timeout, and null means no limit.
  return number == SYS_ppoll && timeout == 0;
}

}  // namespace

// Builds three levels: the test, a leader that plays the shell, and the job that becomes the
// program. The job's pid comes back through one pipe, Fg and Bg send letters through the other,
// and the leader's exit status carries the program's result to Wait.
PtySession::PtySession(const GameTree& tree, const std::vector<std::string>& args,
                       const std::vector<std::string>& env, const std::string& output,
                       cc_t eof_key) {
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
  tcgetattr(slave_, &first_modes_);
  if (eof_key != 0) {
    first_modes_.c_cc[VEOF] = eof_key;
    tcsetattr(slave_, TCSANOW, &first_modes_);
  }
  int pid_pipe[2];
  if (pipe(pid_pipe) != 0) return;
  int fg_pipe[2];
  if (pipe(fg_pipe) != 0) return;
  leader_ = fork();
  if (leader_ == 0) {
    // The shell's part: lead a session on the terminal and run the program
    // as its foreground job in a process group of its own.
    close(master_);
    close(pid_pipe[0]);
    close(fg_pipe[1]);
    // Only a session leader can take a controlling terminal, so this must precede TIOCSCTTY.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    // The leader must outlive a hangup to report the job's end, and must not be stopped when it
    // calls tcsetpgrp from the background.
    signal(SIGHUP, SIG_IGN);
    signal(SIGTTOU, SIG_IGN);
    pid_t job = fork();
    if (job == 0) {
      // Parent and child both set the group, so it exists whichever runs first.
      setpgid(0, 0);
      tcsetpgrp(slave_, getpid());
      // Ignored signals stay ignored across exec, so the defaults return here, but only after
      // tcsetpgrp, which needs SIGTTOU ignored.
      signal(SIGHUP, SIG_DFL);
      signal(SIGTTOU, SIG_DFL);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      if (slave_ > 2) close(slave_);
      // Only standard output goes to the file; input and errors stay on the terminal.
      if (!output.empty()) {
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, 1) != 1) _exit(125);
        close(out);
      }
      close(pid_pipe[1]);
      close(fg_pipe[0]);
      setenv("TERM", "xterm", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_CTYPE");
      unsetenv("LANG");
      // putenv keeps the pointer it is given, hence the copy. These entries come last, so they can
      // override TERM and the cleared locale.
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      tree.ExecProgram(args);
    }
    setpgid(job, job);
    if (write(pid_pipe[1], &job, sizeof job) != sizeof job) _exit(125);
    close(pid_pipe[1]);
    // While the job is stopped the terminal is the shell's; fg gives it back,
    // and bg takes it from the running job.
    for (;;) {
      int status = 0;
      // WUNTRACED also reports stops, and WNOHANG lets the same loop serve the pipe.
      pid_t done = waitpid(job, &status, WUNTRACED | WNOHANG);
      if (done == job && WIFSTOPPED(status)) tcsetpgrp(slave_, getpgrp());
      if (done == job && !WIFSTOPPED(status)) {
        // A job killed by SIGKILL, signal 9, is reported as 137.
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      }
      struct pollfd p = {fg_pipe[0], POLLIN, 0};
      char c = 0;
      ssize_t got = poll(&p, 1, 10) == 1 ? read(fg_pipe[0], &c, 1) : -1;
      if (got == 1 && c == 'b') tcsetpgrp(slave_, getpgrp());
      if (got == 1 && c == 'f') {
        tcsetpgrp(slave_, job);
        // The terminal is handed over first, so the job isn't stopped again for reading it from
        // the background. The negative pid reaches the whole group.
        kill(-job, SIGCONT);
      }
      if (got == 0) fg_pipe[0] = -1;  // the test has gone: poll only waits
    }
  }
  // With this copy left open, the read below would never see end of file if the leader died before
  // sending the pid.
  close(pid_pipe[1]);
  close(fg_pipe[0]);
  fg_ = fg_pipe[1];
  if (read(pid_pipe[0], &pid_, sizeof pid_) != sizeof pid_) pid_ = -1;
  close(pid_pipe[0]);
}

PtySession::~PtySession() {
  if (!ended_ && pid_ > 0) {
    // Killing the job is enough: the leader notices, exits and is reaped by Wait.
    kill(pid_, SIGKILL);
    Wait();
  }
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
  if (fg_ >= 0) close(fg_);
}

std::size_t PtySession::Pump(int timeout_ms) {
  if (master_ < 0) return 0;
  struct pollfd p = {master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return 0;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n <= 0) return 0;
  screen_.append(buf, static_cast<std::size_t>(n));
  return static_cast<std::size_t>(n);
}

void PtySession::Type(std::string_view keys) {
  while (!keys.empty() && master_ >= 0) {
    ssize_t n = write(master_, keys.data(), keys.size());
    if (n <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(n));
    // Taking the echo between writes keeps the program from blocking on a full terminal while keys
    // are still being sent.
    Pump(0);
  }
}

bool PtySession::WaitFor(std::string_view text) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // A match is used up: with "ab>ab>" on the screen, two waits for ">" move seen_ to 3 and then
    // 6.
    std::size_t at = screen_.find(text, seen_);
    if (at != std::string::npos) {
      seen_ = at + text.size();
      return true;
    }
    if (!Before(deadline)) return false;
    // The state is read before the pump, so output written before an end seen here can still be
    // collected.
    char state = State();
    Pump(50);
    if ((state == '?' || state == 'Z') && screen_.find(text, seen_) == std::string::npos) {
      for (int i = 0; i < 5; ++i) Pump(10);  // the last of what it wrote
      if (screen_.find(text, seen_) == std::string::npos) return false;
    }
  }
}

bool PtySession::WaitIdle(std::string* since) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Idle is asleep with every key taken and nothing more shown, several
  // looks in a row: a program asleep in a write of its echo has more to show.
  int quiet = 0;
  while (quiet < 3 && Before(deadline)) {
    // The -1 keeps a failed ioctl from counting as an empty input queue.
    int waiting = -1;
    ioctl(slave_, FIONREAD, &waiting);
    bool asleep = waiting == 0 && State() == 'S';
    bool shown = Pump(20) > 0;
    quiet = asleep && !shown ? quiet + 1 : 0;
  }
  // This happens on a timeout too, and later WaitFor calls search only what comes after this
  // point.
  if (since != nullptr) *since = screen_.substr(seen_);
  seen_ = screen_.size();
  return quiet >= 3;
}

char PtySession::State() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return '?';
  // The name in brackets may hold blanks: the state follows its ')'.
  std::size_t close = line.rfind(')');
  // In "12 (a b) S 1" the bracket is at 7 and the state at 9.
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

bool PtySession::WaitState(char state) const {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (State() != state) {
    if (!Before(deadline)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool PtySession::WaitShellHasTerminal() const {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The job leads its own group, so its pid is also the group's id.
  while (tcgetpgrp(master_) == pid_) {
    if (!Before(deadline)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

struct termios PtySession::Modes() const {
  struct termios t = {};
  tcgetattr(slave_, &t);
  return t;
}

void PtySession::SetModes(const struct termios& modes) const { tcsetattr(slave_, TCSANOW, &modes); }

void PtySession::MakeNonBlocking() const {
  // The flag belongs to the open file description, which the program's inherited terminal
  // descriptors share, so it affects them too.
  fcntl(slave_, F_SETFL, fcntl(slave_, F_GETFL) | O_NONBLOCK);
}

// Only sends the request; the leader acts on it later, so callers must wait for the effect.
void PtySession::Fg() {
  char c = 'f';
  if (write(fg_, &c, 1) != 1) return;
}

void PtySession::Bg() {
  char c = 'b';
  if (write(fg_, &c, 1) != 1) return;
}

void PtySession::HangUp() {
  close(master_);
  // Pump and Type do nothing from here on, and the destructor won't close the descriptor twice.
  master_ = -1;
}

// The leader can be reaped only once, so its code is kept for later calls. A timeout gives -1 and
// leaves ended_ unset.
int PtySession::Wait() {
  if (ended_) return code_;
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(leader_, &status, WNOHANG);
    if (done == leader_) {
      ended_ = true;
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return code_;
    }
    if (!Before(deadline)) return -1;
    // Draining the terminal lets a program blocked in a write finish and exit.
    Pump(20);
  }
}

long long ReadCalls(pid_t pid) {
  if (!std::ifstream("/proc/" + std::to_string(pid) + "/syscall")) return -1;
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") return value;
  }
  return -1;
}

bool WaitReadAndWaiting(pid_t pid, long long reads) {
  auto deadline = std::chrono::steady_clock::now() + kPatience;
  // Sleep alone could be the one from before the keys arrived. With reads at 7, the count must
  // reach 8 and the process must be waiting again.
  while (ReadCalls(pid) <= reads || !WaitsWithoutTimeLimit(pid)) {
    if (!Before(deadline)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Line speeds are not compared.
bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace orvtest
