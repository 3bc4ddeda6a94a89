// The program run at a pseudo-terminal, as an operator at a terminal runs it:
// a small stand-in for a shell holds the terminal as session leader and runs
// the program as the foreground job, so that Ctrl-Z stops it and Ctrl-C
// reaches it; like a shell it takes the terminal back while the job is
// stopped, and gives it back with fg. The test types keys, reads the screen, looks at the
// terminal's modes and at the program's state in /proc.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/game_tree.h"

namespace orvtest {

class PtySession {
 public:
  // Starts the tree's program with these words and these extra environment
  // settings ("NAME=value"); TERM is xterm unless given. With `output` (a
  // host path) its standard output goes to that file instead. With
  // `eof_key`, the terminal's end-of-file key is that one, not Ctrl-D.
  PtySession(const GameTree& tree, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {}, const std::string& output = "",
             cc_t eof_key = 0);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }  // the program's own process
  void Type(std::string_view keys);
  // Reads the screen until it holds `text` after what earlier waits took;
  // false when the program ended or 20 s went by without it.
  bool WaitFor(std::string_view text);
  // Everything the screen got since the last WaitFor, after waiting until the
  // program has taken every typed key and sleeps ('S' in /proc). False when
  // it does not come to that within 20 s.
  bool WaitIdle(std::string* since = nullptr);
  // The program's state letter in /proc/<pid>/stat ('S', 'T', 'R', ...).
  char State() const;
  // Waits until the state is `state`; false after 20 s.
  bool WaitState(char state) const;
  // Waits until the shell has taken the terminal back from the stopped
  // program, as a shell does before its next prompt; false after 20 s.
  bool WaitShellHasTerminal() const;
  // The terminal's modes as the program's side sees them, and set anew.
  struct termios Modes() const;
  // The modes the terminal had before the program started, which it is to
  // leave as it found them.
  const struct termios& FirstModes() const { return first_modes_; }
  void SetModes(const struct termios& modes) const;
  // Reads and writes of the program's terminal no longer wait, as a program
  // that ran before on the same terminal may have left them.
  void MakeNonBlocking() const;
  // The shell's fg: the terminal back to the stopped program, which goes on.
  void Fg();
  // The shell takes the terminal from the running program, which goes on in
  // the background (as after Ctrl-Z and bg); WaitShellHasTerminal sees it.
  void Bg();
  // Closes the terminal's far end: the terminal hangs up.
  void HangUp();
  // Waits for the program to end: its exit code, or 128 + the signal that
  // ended it; -1 when it does not end within 20 s.
  int Wait();
  const std::string& screen() const { return screen_; }

 private:
  std::size_t Pump(int timeout_ms);  // the bytes it read

  int master_ = -1;
  int slave_ = -1;
  struct termios first_modes_ = {};
  int fg_ = -1;  // a byte here asks the shell for fg ('f') or for the terminal ('b')
  pid_t leader_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  std::size_t seen_ = 0;
  int code_ = -1;
  bool ended_ = false;
};

// The read calls a process of the test's own has made so far, as /proc
// shows them; -1 where it does not show them or the process's calls.
long long ReadCalls(pid_t pid);
// Waits until the process has made more read calls than `reads` and sleeps
// with no time limit: in a read, or in a poll without a timeout (for input,
// or for room to write). A wait with a time limit among them has run out by
// then. False after 20 s.
bool WaitReadAndWaiting(pid_t pid, long long reads);

// Two sets of terminal modes alike in every flag and control character.
bool SameModes(const struct termios& a, const struct termios& b);

}  // namespace orvtest
