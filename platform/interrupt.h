// Removal of unfinished temporary files when the program is interrupted
// (Ctrl-C, SIGTERM, a hang-up, SIGUSR1, an alarm, a CPU limit: every signal
// that would end it): the handler unlinks every file registered here, then
// lets the signal end the program as it would have.
#pragma once

namespace platform {

void InstallInterruptCleanup();

// Holds off the interrupt handler, for the life of the guard, so that a
// temporary file is never created, renamed or removed unregistered. Only
// Windows needs it, where the handler runs on a thread of its own; a POSIX
// handler interrupts the program between two steps, and every name is
// registered before its file exists and unregistered after it is gone.
class BlockInterrupts {
 public:
  BlockInterrupts();
  ~BlockInterrupts();
  BlockInterrupts(const BlockInterrupts&) = delete;
  BlockInterrupts& operator=(const BlockInterrupts&) = delete;
};
// The files to remove on interrupt (interrupt_temps.cc); each system's
// handler (interrupt_posix.cc, interrupt_win.cc) removes them with its own
// call, which RemoveRegisteredTemps gives every registered path.
void RegisterTemp(const char* host_path);
void UnregisterTemp(const char* host_path);
void RemoveRegisteredTemps(void (*remove)(const char* host_path));

}  // namespace platform
