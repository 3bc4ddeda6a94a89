// The narrow interface to the operating system: files named in DOS form, the
// console and the process. Everything above this layer is portable; a host
// implementation (posix_system.cc) and test doubles stand behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

using FileId = long;
constexpr FileId kNoFile = -1;

// Error codes of this layer's own, beside the system's error numbers.
enum : int {
  kErrShortWrite = 10001,  // the system took fewer bytes than it was given
  kErrNoDrive = 10002,     // a drive letter that DOS_DRIVES does not map
};

// A new file being written beside its target, to be put in the target's place
// only once it is complete.
struct Replacement {
  std::string temp;    // host path of the temporary file
  std::string target;  // host path of the file it will replace
};

class System {
 public:
  virtual ~System() = default;

  // Files. Every name is a DOS name (backslashes, optional drive letter);
  // results are 0 or an error code.
  virtual int OpenRead(std::string_view name, FileId* file) = 0;
  // Opens an existing file for writing at its end; *size is its length then.
  virtual int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) = 0;
  // Creates an empty temporary file in the folder of `name`, with the
  // permission bits of `name` when it exists. Fails when `name` is read-only.
  virtual int CreateReplacement(std::string_view name, FileId* file, Replacement* r) = 0;
  virtual int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) = 0;
  // Writes all n bytes or fails (a short write fails with kErrShortWrite).
  virtual int Write(FileId file, const char* buf, std::size_t n) = 0;
  virtual int Sync(FileId file) = 0;
  virtual int Close(FileId file) = 0;
  // Renames the finished temporary file over its target, then makes the
  // rename durable.
  virtual int CommitReplacement(const Replacement& r) = 0;
  virtual int Delete(std::string_view name) = 0;

  // Recovery steps: best effort, they never report failure.
  // Closes `file` (unless kNoFile) and removes the temporary file.
  virtual void DiscardReplacement(FileId file, const Replacement& r) = 0;
  // Cuts an appended file back to `size` bytes and closes it.
  virtual void CutBack(FileId file, std::uint64_t size) = 0;

  // Console. Output may be buffered until the next read or Flush.
  virtual void ConsoleOut(std::string_view bytes) = 0;
  // The bytes and then CR LF.
  virtual void ConsoleOutLine(std::string_view bytes) {
    ConsoleOut(bytes);
    ConsoleOut("\r\n");
  }
  virtual void ConsoleFlush() = 0;
  // One line without its line end, at most 254 bytes; false at the end of
  // input.
  virtual bool ConsoleIn(std::string* line) = 0;
  // True when the screen is a terminal that takes UTF-8, so that text in a
  // DOS code page can be shown in its own characters.
  virtual bool ConsoleTakesUtf8() { return false; }

  // Process. The program's own full path in DOS form.
  virtual std::string ProgramPath() = 0;
  // The one large block reserved at start; null when it can't be had.
  virtual void* ReserveBlock(std::size_t bytes) = 0;
  virtual void ReleaseBlock(void* block) = 0;
};

// The system in use. Starts as the host system; tests may put another in its
// place (and must put the old one back).
System& Sys();
System* SetSystem(System* sys);  // returns the previous one
System& HostSystem();

// True when an error code says that a file, or a folder or drive on its
// path, is not there (as against one that is there and can't be used).
bool IsNotFound(int error);

// True when a locale's name (the first set of LC_ALL, LC_CTYPE and LANG)
// names the UTF-8 character set, written in any case, with or without the
// dash.
bool LocaleIsUtf8(std::string_view locale);

}  // namespace platform
