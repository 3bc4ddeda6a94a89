// What a replacement on Windows needs besides the rename: the temporary
// files of killed runs cleared away, the old file's traits read and given
// to the new one, the turn at the last look and the rename, and the lock.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/files/files.h"

namespace platform {

// The process id in `name` when it is a temporary file of `base`, the name
// CreateTempBeside gives, in any case as the system compares names; else 0.
// Its counter goes to *counter.
DWORD TempPid(const std::wstring& name, const std::wstring& base, unsigned long* counter);

// True unless the process `id` is surely gone: one of another user's that
// can't be opened counts as there.
bool ProcessIsThere(DWORD id);

// Removes the temporary files that runs ended without cleaning up (killed,
// a power cut) left beside `target`: only those whose process is gone and
// that no program has open, so that a live run's file on a shared folder,
// whose process this machine can't see, is left. One named with this
// process's id that this run did not make is an earlier process's: Windows
// soon gives a freed id to a new process.
void RemoveStaleTemps(const std::string& target);

// The lock is one byte far beyond any data: the system's locks keep other
// handles from reading what they cover, and the program reads the file
// through a handle of its own while it holds the lock.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool TryLock(HANDLE h);

// What a replacement keeps of the file it replaces, read through one handle
// of the file that the target's name opens.
struct OldFile {
  bool exists = false;
  DWORD volume = 0;
  std::uint64_t index = 0;
  FILE_BASIC_INFO basic{};
  std::wstring name;  // full path, its last part spelled as the file's own
  PSECURITY_DESCRIPTOR security = nullptr;
  PSID owner = nullptr;  // within `security`
  PACL dacl = nullptr;
  bool dacl_protected = false;

  OldFile() = default;
  OldFile(const OldFile&) = delete;
  OldFile& operator=(const OldFile&) = delete;
  ~OldFile() {
    if (security != nullptr) LocalFree(security);
  }
};

// The last part of a path, after its last backslash.
std::wstring LastPart(const std::wstring& path);

// Reads what `old` holds of the file that `target` opens; a missing file is
// no error. The name keeps the spelling of the file that the name chose: in
// a folder that tells case, where 3rdparty.dat and 3RDPARTY.DAT may both be,
// the one opened; elsewhere the one on disk, whatever the case typed.
int ReadOldFile(const std::string& target, OldFile* old);

// Gives the new file, through its handle, the old one's attributes (but
// read-only), creation time, access list and, where the system allows it,
// owner. A file system that takes none of it keeps the new file as it is.
void CopyOldFileTraits(HANDLE temp, const OldFile& old);

// Renames the file open as `h` to `to`, replacing a file there, in one step.
int RenameHandle(HANDLE h, const std::wstring& to);

// True for the failures of a rename that another program's open of a file
// causes, which end when it closes it: a file open anywhere (even shared
// for deletion) is not replaced, one open without that sharing is not
// renamed either.
bool IsHeldOpenElsewhere(int rc);

// Opens an existing file for reading or appending, sharing reading and
// writing. Another program's open that shares neither (a replacement being
// put in place under the name, a virus scanner) is waited out for as long as
// a lock, rather than failing the read or the append at once.
HANDLE OpenExisting(const std::string& path, DWORD access);

// The last look at a file and the rename over it, taken in turn by every
// copy of this program that replaces that file: a named mutex of the old
// file's identity (volume and index), system-wide where this user may make
// one and within the session otherwise. Two copies that both found the old
// file in place could otherwise both rename over it, the later one
// dropping the earlier one's change. Waits at most `wait_ms`; a copy that
// died holding it hands it on (WAIT_ABANDONED).
class ReplaceTurn {
 public:
  ReplaceTurn(const OldFile& old, ULONGLONG wait_ms) {
    if (!old.exists) {
      held_ = true;  // nothing there to replace: no other copy to wait for
      return;
    }
    const std::string name =
        "orvecfg.replace." + std::to_string(old.volume) + "." + std::to_string(old.index);
    for (const char* space : {"Global\\", "Local\\"}) {
      mutex_ = CreateMutexA(nullptr, FALSE, (space + name).c_str());
      if (mutex_ != nullptr) break;
    }
    if (mutex_ == nullptr) return;
    DWORD got = WaitForSingleObject(mutex_, static_cast<DWORD>(wait_ms));
    held_ = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
  }
  ReplaceTurn(const ReplaceTurn&) = delete;
  ReplaceTurn& operator=(const ReplaceTurn&) = delete;
  ~ReplaceTurn() {
    if (mutex_ == nullptr) return;
    if (held_) ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

// Opens the finished temporary file for its rename and for taking on the
// old file's security: its owner where this user may set one. Shared for
// deletion, so that the interrupt handler can still remove it.
HANDLE OpenForRename(const std::wstring& temp);

}  // namespace platform
