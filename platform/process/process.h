// The process, the seam below what the program asks of itself: its own
// path and its one large block. The host's (process_posix.cc, process_win.cc)
// or a test's stand-in stands behind it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class Process {
 public:
  virtual ~Process() = default;

  // The program's path in DOS form, whose folder is the orvelt folder: on
  // POSIX the path it was started by (a link is not followed), or the
  // current folder for a program started from a folder of commands; on
  // Windows the program's own file. Asked once, at start-up; the host then
  // tells on standard error of mistakes in what maps its names.
  virtual std::string ProgramPath() = 0;
  // The DOS name of a folder as the operator gave it, named as the orvelt
  // folder is: an absolute DOS name with a drive letter and backslashes only
  // is kept as typed; another form (a host path, slashes, a relative name)
  // gets its absolute DOS name.
  virtual std::string DosFolderName(std::string_view typed) { return std::string(typed); }
  // Whether the host maps any drive, and whether it maps the drive of a DOS
  // name: a name on no drive is a host path that LORD, which knows only
  // drives, will not find.
  virtual bool DrivesMapped() { return true; }
  virtual bool DriveHolds(std::string_view /*dos_name*/) { return true; }
  // Whether the program may go on: false when it runs as root and its own
  // file, or a folder on the way to it, may be written by another account,
  // which could put a program of its own in its place; it then says so on
  // standard error. Asked first of all.
  virtual bool TrustedAsRoot() { return true; }
  // One line on standard error for the operator, apart from the console.
  virtual void Tell(std::string_view line) = 0;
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
