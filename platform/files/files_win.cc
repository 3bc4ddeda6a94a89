// The host's file calls on Windows, where DOS names are native (its process
// is in process_win.cc, its console in console_win.cc): files opened by their names as given
// (drive letters, backslashes and the system's own case-insensitivity) in
// the OEM code page, the system's read-only attribute, replacement by one
// rename of the new file's handle over the old name (the new file given the
// old one's attributes, security and spelling first: replacement_win.h).
#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_checks_win.h"
#include "platform/files/files.h"
#include "platform/files/files_win.h"
#include "platform/files/interrupt_temps.h"
#include "platform/files/replacement_win.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"
#include "platform/files/win_names.h"
#include "platform/files/write_all_win.h"

namespace platform {
namespace {

class WinFiles : public Files {
 public:
  // Names are bytes in the OEM code page, as on DOS and at the console: a
  // LORD folder typed there reaches the folder of that name, and the
  // program's own path, shown and written into LORD's list, comes in the
  // characters LORD and the console read it in. The system's A calls take
  // the ANSI code page unless told otherwise.
  WinFiles() { SetFileApisToOEM(); }

  // What is no disk file (a folder, a device such as NUL or COM1, a pipe)
  // reads as missing.
  int OpenRead(std::string_view name, FileId* file) override {
    std::string path(name);
    if (DeviceForm(path)) return kErrRefusedName;
    DWORD attr = GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0)
      return ERROR_FILE_NOT_FOUND;
    HANDLE h = OpenExisting(path, GENERIC_READ);
    if (h == INVALID_HANDLE_VALUE) return LastSystemError();
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      return ERROR_FILE_NOT_FOUND;
    }
    *file = AddHandle(h);
    return 0;
  }

  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    std::string path(name);
    int rc = MayWrite(path);
    if (rc != 0) return rc;
    HANDLE h = OpenExisting(path, GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE) return LastSystemError();
    LARGE_INTEGER end;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, &end, FILE_END)) {
      rc = LastSystemError();
      CloseHandle(h);
      return rc;
    }
    if (size != nullptr) *size = static_cast<std::uint64_t>(end.QuadPart);
    *file = AddHandle(h);
    return 0;
  }

  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    std::string target(name);
    DWORD attr = 0;
    int rc = MayWrite(target, &attr);
    if (rc != 0 && !IsFileNotFound(rc)) return rc;
    RemoveStaleTemps(target);
    // The new file carries the old one's attributes (hidden, system,
    // archive), which the rename then keeps; a new name gets the archive bit.
    DWORD keep = FILE_ATTRIBUTE_ARCHIVE;
    if (rc == 0) {
      keep = attr & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (keep == 0) keep = FILE_ATTRIBUTE_NORMAL;
    }
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    // Shared for deletion so that the interrupt handler can remove it while
    // it is still open. The temporary file is named by its full path in the
    // wide form, here and wherever it is used: its name is longer than its
    // target's and may pass MAX_PATH, which the A calls refuse.
    auto create = [&h, keep](const std::string& temp_name) {
      h = CreateFileW(FullPath(temp_name).c_str(), GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, keep, nullptr);
      return h != INVALID_HANDLE_VALUE ? 0 : LastSystemError();
    };
    {
      // The interrupt handler runs on a thread of its own: it waits until
      // the new file is open and registered.
      BlockInterrupts blocked;
      rc = CreateTempBeside(target, GetCurrentProcessId(), ERROR_FILE_EXISTS, create, &temp);
    }
    if (rc != 0) return rc;
    r->temp = temp;
    r->target = target;
    *file = AddHandle(h);
    return 0;
  }

  int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    DWORD n = 0;
    DWORD want = cap > 0x40000000 ? 0x40000000 : static_cast<DWORD>(cap);
    if (!ReadFile(HandleOf(file), buf, want, &n, nullptr)) return LastSystemError();
    *got = n;
    return 0;
  }

  int Write(FileId file, const char* buf, std::size_t n) override {
    return WriteAll(HandleOf(file), buf, n);
  }

  // Each piece goes to the end of the file as it is at that moment, in one
  // write, whatever other programs appended since the open; the handle's
  // position then stands after it, which tells where the bytes landed.
  int Append(FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override {
    HANDLE h = HandleOf(file);
    *start = *end = 0;
    bool first = true;
    return WriteAll(h, buf, n, true, [&](DWORD put) {
      LARGE_INTEGER zero{};
      LARGE_INTEGER at{};
      if (!SetFilePointerEx(h, zero, &at, FILE_CURRENT)) return LastSystemError();
      std::uint64_t now = static_cast<std::uint64_t>(at.QuadPart);
      if (first) {
        *start = now - put;
      } else if (now - put != *end) {
        *start = kAppendInterleaved;
      }
      *end = now;
      first = false;
      return 0;
    });
  }

  int Sync(FileId file) override {
    return FlushFileBuffers(HandleOf(file)) ? 0 : LastSystemError();
  }

  int Close(FileId file) override {
    HANDLE h = HandleOf(file);
    DropHandle(file);
    return CloseHandle(h) ? 0 : LastSystemError();
  }

  // The new file is put in place by one rename of its handle over the
  // target's name, which replaces the old file in the same step; it first
  // takes on the old file's attributes, creation time and security, and the
  // name keeps the old file's spelling. Where the system refuses a rename by
  // handle, MoveFileEx does the same by name, with MOVEFILE_WRITE_THROUGH.
  // Nothing is deleted here: after a failure the old file is whole under its
  // name, or, when it went meanwhile, the new file is.
  //
  // Windows replaces no file that is open, so a lock of this program on the
  // target is let go just before the rename, and another program's open of
  // the old or the new file is waited out for as long as a lock. Whether the
  // old file is still there is told by its identity (volume and index),
  // never by its name: a name that leads to no file is taken, one that leads
  // to another program's file put there meanwhile is left to that file
  // (kErrReplaced). A target made read-only is refused, as Windows itself
  // does (Wine run by root would replace it).
  int CommitReplacement(const Replacement& r) override {
    OldFile old;
    if (int rc = ReadOldFile(r.target, &old)) return rc;
    if (old.exists && (old.basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
      return kErrReadOnly;
    ReleaseLocksOn(r.target);
    const std::wstring temp = FullPath(r.temp);
    HANDLE h = INVALID_HANDLE_VALUE;
    bool by_name = false;  // the system refused the rename by handle
    const ULONGLONG start = GetTickCount64();
    int rc = 0;
    for (int tries = 0;; ++tries) {
      if (tries > 0) {
        if (!IsHeldOpenElsewhere(rc) ||
            GetTickCount64() - start >= static_cast<ULONGLONG>(kHoldWaitMs))
          break;
        Sleep(10);
        DWORD attr = GetFileAttributesA(r.target.c_str());
        if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0) break;
      }
      rc = 0;
      if (!by_name && h == INVALID_HANDLE_VALUE) {
        h = OpenForRename(temp);
        if (h == INVALID_HANDLE_VALUE) {
          rc = LastSystemError();
        } else {
          CopyOldFileTraits(h, old);
        }
      }
      // Looked at just before every rename, the first too: another program
      // that took the lock as soon as it was let go may have put its own
      // file there meanwhile. Another copy of this program looks and renames
      // in its own turn.
      const ULONGLONG waited = GetTickCount64() - start;
      const ULONGLONG limit = static_cast<ULONGLONG>(kHoldWaitMs);
      ReplaceTurn turn(old, waited < limit ? limit - waited : 0);
      if (rc == 0 && !turn.held()) rc = ERROR_LOCK_VIOLATION;
      FileStamp now;
      if (rc == 0 && old.exists && StampPath(r.target, &now) == 0 && now.exists &&
          (now.device != old.volume || now.inode != old.index)) {
        rc = kErrReplaced;
        break;
      }
      if (rc == 0) {
        BlockInterrupts blocked;
        if (!by_name) {
          rc = RenameHandle(h, old.name);
          if (rc == ERROR_CALL_NOT_IMPLEMENTED || rc == ERROR_INVALID_PARAMETER ||
              rc == ERROR_NOT_SUPPORTED || rc == ERROR_INVALID_FUNCTION) {
            by_name = true;
            CloseHandle(h);
            h = INVALID_HANDLE_VALUE;
          }
        }
        if (by_name) {
          rc = MoveFileExW(temp.c_str(), old.name.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
                   ? 0
                   : LastSystemError();
        }
        if (rc == 0) UnregisterTemp(r.temp.c_str());
      }
      if (rc == 0) break;
    }
    if (h != INVALID_HANDLE_VALUE) {
      if (rc == 0) FlushFileBuffers(h);  // the rename made lasting, as MOVEFILE_WRITE_THROUGH does
      CloseHandle(h);
    }
    return rc;
  }

  // The folder of a replaced file cannot be flushed on its own here.
  int SyncFolder(const Replacement&) override { return 0; }

  int Delete(std::string_view name) override {
    std::string path(name);
    int rc = MayWrite(path);
    if (rc != 0) return rc;
    return DeleteFileA(path.c_str()) ? 0 : LastSystemError();
  }

  void DiscardReplacement(FileId file, const Replacement& r) override {
    if (file != kNoFile) Close(file);
    BlockInterrupts blocked;
    DeleteFileW(FullPath(r.temp).c_str());
    UnregisterTemp(r.temp.c_str());
  }

  void TruncateAppendedAndClose(FileId file, std::uint64_t start, std::uint64_t end) override {
    HANDLE h = HandleOf(file);
    LARGE_INTEGER size{};
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(start);
    if (start < end && GetFileSizeEx(h, &size) &&
        static_cast<std::uint64_t>(size.QuadPart) == end &&
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
      SetEndOfFile(h);
    }
    Close(file);
  }

  int LockFile(std::string_view name, int wait_ms, FileId* lock, FileStamp* stamp) override {
    *lock = kNoFile;
    *stamp = FileStamp{};
    std::string path(name);
    if (DeviceForm(path)) return 0;  // no file by that name, as the open will find
    int naps = wait_ms / 10;
    for (int tries = 0; tries < 100;) {
      // Shared for deletion and writing, so that the holder's rename and
      // other programs' appends go on; no handle stays open while it waits.
      HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        int rc = LastSystemError();
        if (rc == ERROR_SHARING_VIOLATION && naps-- > 0) {
          Sleep(10);
          continue;
        }
        if (rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_INVALID_DRIVE ||
            rc == ERROR_ACCESS_DENIED || rc == ERROR_WRITE_PROTECT ||
            rc == ERROR_SHARING_VIOLATION) {
          return StampPath(path, stamp);
        }
        return rc;
      }
      if (!TryLock(h)) {
        int rc = LastSystemError();
        CloseHandle(h);
        if (rc != ERROR_LOCK_VIOLATION && rc != ERROR_IO_PENDING) return StampPath(path, stamp);
        if (naps-- <= 0) return kErrLocked;
        Sleep(10);
        continue;
      }
      BY_HANDLE_FILE_INFORMATION info;
      FileStamp named;
      if (GetFileInformationByHandle(h, &info) && StampPath(path, &named) == 0 && named.exists &&
          named.device == info.dwVolumeSerialNumber &&
          named.inode ==
              ((static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow)) {
        *stamp = StampOf(info);
        *lock = AddHandle(h);
        locks_.push_back({*lock, path});
        return 0;
      }
      CloseHandle(h);
      ++tries;
    }
    return kErrLocked;
  }

  void UnlockFile(FileId lock) override {
    for (std::size_t i = 0; i < locks_.size(); ++i) {
      if (locks_[i].id != lock) continue;
      locks_.erase(locks_.begin() + static_cast<std::ptrdiff_t>(i));
      Close(lock);  // closing the handle lets its lock go
      return;
    }
  }

  int StampFile(std::string_view name, FileStamp* stamp) override {
    return StampPath(std::string(name), stamp);
  }

  int MayReplace(std::string_view name) override {
    std::string target(name);
    if (DeviceForm(target)) return kErrRefusedName;
    int rc = 0;
    DWORD attr = Attributes(target, false, &rc);
    if (rc != 0) return IsFileNotFound(rc) || IsNotFound(rc) ? 0 : rc;
    if ((attr & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_ACCESS_DENIED;
    return (attr & FILE_ATTRIBUTE_READONLY) != 0 ? kErrReadOnly : 0;
  }

  // DOS names are the system's own: the name is the path.
  void Tell(std::string_view name, std::string_view reason) override {
    std::string line = "orvecfg: " + std::string(name) + ": " + std::string(reason) + "\r\n";
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    if (err != INVALID_HANDLE_VALUE && err != nullptr) WriteAll(err, line.data(), line.size());
  }

 private:
  // Handles are kept in a table and named by their index, which fits a
  // FileId on every Windows.
  FileId AddHandle(HANDLE h) {
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = h;
        return static_cast<FileId>(i);
      }
    }
    handles_.push_back(h);
    return static_cast<FileId>(handles_.size() - 1);
  }

  HANDLE HandleOf(FileId file) const {
    if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) return INVALID_HANDLE_VALUE;
    return handles_[static_cast<std::size_t>(file)];
  }

  void DropHandle(FileId file) {
    if (file >= 0 && static_cast<std::size_t>(file) < handles_.size()) {
      handles_[static_cast<std::size_t>(file)] = INVALID_HANDLE_VALUE;
    }
  }

  // Lets go the locks this program holds on the file `path`.
  void ReleaseLocksOn(const std::string& path) {
    for (std::size_t i = locks_.size(); i-- > 0;) {
      if (lstrcmpiA(locks_[i].path.c_str(), path.c_str()) == 0) UnlockFile(locks_[i].id);
    }
  }

  struct HeldLock {
    FileId id;
    std::string path;
  };

  std::vector<HANDLE> handles_;
  std::vector<HeldLock> locks_;
};

}  // namespace

Files& WinFileCalls() {
  static WinFiles calls;
  return calls;
}

}  // namespace platform
