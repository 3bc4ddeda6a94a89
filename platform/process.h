// The process, the seam below what the program asks of itself: its own
// path and its one large block. The host's (system_posix.cc, system_win.cc)
// or a test's stand-in stands behind it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class Process {
 public:
  virtual ~Process() = default;

  // The program's own full path in DOS form. Asked once, at start-up; the
  // host then tells on standard error of mistakes in what maps its names.
  virtual std::string ProgramPath() = 0;
  // The one large block reserved at start; null when it can't be had.
  virtual void* ReserveBlock(std::size_t bytes) = 0;
  virtual void ReleaseBlock(void* block) = 0;
};

// The process in use. It starts as the host's; a test may put a stand-in in
// its place (and must put the old one back).
Process& Proc();
Process* SetProcess(Process* process);  // returns the previous one
Process& HostProcess();

// The path the program was started by (argv[0]), for a system that cannot
// tell the program's own path otherwise. Set by main before anything else.
void SetStartPath(std::string_view path);
const std::string& StartPath();

}  // namespace platform
