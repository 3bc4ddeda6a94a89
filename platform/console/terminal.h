// The terminal behind standard input on POSIX: its own mode kept while a
// line editor has it in raw mode, put back by whatever stops or ends the
// program short of SIGKILL; the end-of-file key told apart from a terminal
// that has gone away; and the end of the program when it has.
#pragma once

namespace platform {

// True when standard input is a terminal that can still be used; false for
// a pipe, a file, or a terminal that has hung up.
bool TerminalThere();
// True when standard input is a terminal that has hung up.
bool TerminalGone();

// Keeps the terminal's mode as it is now, to be put back when a signal
// stops or ends the program, until ReleaseTerminalMode puts it back itself.
// While it is kept, Ctrl-Z puts the mode back before the program stops and
// puts the editor's mode back when it goes on.
void HoldTerminalMode();
void ReleaseTerminalMode();
// The kept mode put back, unless another process group has the terminal;
// safe in a signal handler.
void PutBackTerminalMode();
// True once after the program went on from a stop while a mode was kept:
// the editor shows its prompt and line again.
bool TakeContinued();

// Ends the program as a hang-up does: the terminal's mode put back, then
// SIGHUP, whose handler removes unfinished temporary files.
[[noreturn]] void EndAsHangUp();

}  // namespace platform
