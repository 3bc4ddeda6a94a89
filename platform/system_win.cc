// The host's file calls and process on Windows, where DOS names are native
// (its console is in console_win.cc): files opened by their names as given
// (drive letters, backslashes and the system's own case-insensitivity) in
// the OEM code page, the system's read-only attribute, replacement by one
// rename of the new file's handle over the old name (the new file given the
// old one's attributes, security and spelling first), the program's own
// path and its one large block.
#include <aclapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/host_system.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/win_names.h"

namespace platform {
namespace {

// The attributes of `name`, or INVALID_FILE_ATTRIBUTES with the reason in
// *rc. A folder fails with access denied when `for_write`, a read-only file
// with kErrReadOnly.
DWORD Attributes(const std::string& name, bool for_write, int* rc) {
  DWORD attr = GetFileAttributesA(name.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    *rc = LastSystemError();
    return attr;
  }
  *rc = 0;
  if (for_write && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0) *rc = ERROR_ACCESS_DENIED;
  if (for_write && (attr & FILE_ATTRIBUTE_READONLY) != 0) *rc = kErrReadOnly;
  return attr;
}

bool IsFileNotFound(int rc) { return rc == ERROR_FILE_NOT_FOUND; }

// True for a name in one of the system's device forms (\\?\..., \\.\...,
// \??\...), which reach files past the DOS rules: no DOS program can use a
// folder named so, and the program touches no file by such a name.
bool DeviceForm(const std::string& name) {
  auto sep = [&name](std::size_t k) {
    return k < name.size() && (name[k] == '\\' || name[k] == '/');
  };
  if (sep(0) && sep(1) && name.size() >= 3 && (name[2] == '?' || name[2] == '.') &&
      (name.size() == 3 || sep(3))) {
    return true;
  }
  return sep(0) && name.size() >= 4 && name[1] == '?' && name[2] == '?' && sep(3);
}

// A full path in a device form as its plain DOS form, which names the same
// file: \\?\C:\... as C:\..., \\?\UNC\server\... as \\server\.... A program
// started by such a path is told it so, and would otherwise refuse its own
// folder. Anything else is left as it is.
std::string PlainForm(const std::string& path) {
  if (!DeviceForm(path) || path.size() < 4) return path;
  std::string rest = path.substr(4);
  if (rest.size() >= 3 && rest[1] == ':' && rest[2] == '\\' && rest.size() < MAX_PATH) return rest;
  if (rest.size() > 4 && lstrcmpiA(rest.substr(0, 4).c_str(), "UNC\\") == 0 &&
      rest.size() - 2 < MAX_PATH) {
    return "\\\\" + rest.substr(4);
  }
  return path;
}

// Refused names read as a folder that is not there.
constexpr int kErrRefusedName = ERROR_PATH_NOT_FOUND;

// The check before a file is written, appended to, replaced or deleted: 0
// when `path` may be, else why not (a device form is refused as a folder
// that is not there, a folder or a read-only file as Attributes tells). Its
// attributes go to *attr when given.
int MayWrite(const std::string& path, DWORD* attr = nullptr) {
  if (DeviceForm(path)) return kErrRefusedName;
  int rc = 0;
  DWORD got = Attributes(path, true, &rc);
  if (attr != nullptr) *attr = got;
  return rc;
}

FileStamp StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  FileStamp s;
  s.exists = true;
  s.device = info.dwVolumeSerialNumber;
  s.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  s.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  s.modified = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return s;
}

// The stamp of the file a path leads to; a missing one is no error.
int StampPath(const std::string& path, FileStamp* stamp) {
  *stamp = FileStamp{};
  if (DeviceForm(path)) return 0;
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    int rc = LastSystemError();
    return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND || rc == ERROR_INVALID_DRIVE
               ? 0
               : rc;
  }
  BY_HANDLE_FILE_INFORMATION info;
  int rc = GetFileInformationByHandle(h, &info) ? 0 : LastSystemError();
  CloseHandle(h);
  if (rc == 0) *stamp = StampOf(info);
  return rc;
}

// The process id in `name` when it is a temporary file of `base`, the name
// CreateTempBeside gives, in any case as the system compares names; else 0.
DWORD TempPid(const std::wstring& name, const std::wstring& base) {
  if (name.size() <= base.size() ||
      CompareStringOrdinal(name.c_str(), static_cast<int>(base.size()), base.c_str(),
                           static_cast<int>(base.size()), TRUE) != CSTR_EQUAL) {
    return 0;
  }
  std::string rest;  // ASCII in every name the program made
  for (std::size_t k = base.size(); k < name.size(); ++k) {
    wchar_t c = name[k];
    if (c > 127) return 0;
    rest += static_cast<char>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  }
  return static_cast<DWORD>(TempOwner(rest));
}

// True unless the process `id` is surely gone: one of another user's that
// can't be opened counts as there.
bool ProcessIsThere(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;
  bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

// Removes the temporary files that runs ended without cleaning up (killed,
// a power cut) left beside `target`: only those whose process is gone and
// that no program has open, so that a live run's file on a shared folder,
// whose process this machine can't see, is left.
void RemoveStaleTemps(const std::string& target) {
  // Marked whatever its length: the names found are longer than the target's.
  std::wstring full = FullPath(target);
  bool drive = full.size() > 2 && full[1] == L':';
  if (!drive && full.rfind(L"\\\\", 0) != 0) return;  // no full path to be had
  full = Marked(full);
  std::size_t slash = full.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return;
  const std::wstring folder = full.substr(0, slash + 1);
  const std::wstring base = full.substr(slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((full + L".*.tmp").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    DWORD owner = TempPid(found.cFileName, base);
    if (owner == 0 || owner == GetCurrentProcessId() || ProcessIsThere(owner)) continue;
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY |
                                   FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    // Opened for deletion and shared with no one: a file that is open
    // anywhere is not touched.
    HANDLE stale =
        CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (stale != INVALID_HANDLE_VALUE) CloseHandle(stale);
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

// The lock is one byte far beyond any data: the system's locks keep other
// handles from reading what they cover, and the program reads the file
// through a handle of its own while it holds the lock.
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool TryLock(HANDLE h) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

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
std::wstring LastPart(const std::wstring& path) {
  std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Reads what `old` holds of the file that `target` opens; a missing file is
// no error. The name keeps the spelling of the file that the name chose: in
// a folder that tells case, where 3rdparty.dat and 3RDPARTY.DAT may both be,
// the one opened; elsewhere the one on disk, whatever the case typed.
int ReadOldFile(const std::string& target, OldFile* old) {
  old->name = FullPath(target);
  // A file whose security this user may not read is replaced without it.
  HANDLE h = INVALID_HANDLE_VALUE;
  for (DWORD access : {DWORD{READ_CONTROL | FILE_READ_ATTRIBUTES}, DWORD{FILE_READ_ATTRIBUTES}}) {
    h = CreateFileW(old->name.c_str(), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    int rc = LastSystemError();
    return rc == ERROR_FILE_NOT_FOUND ? 0 : rc;
  }
  BY_HANDLE_FILE_INFORMATION info;
  int rc = 0;
  if (!GetFileInformationByHandle(h, &info) ||
      !GetFileInformationByHandleEx(h, FileBasicInfo, &old->basic, sizeof old->basic)) {
    rc = LastSystemError();
  }
  if (rc == 0) {
    old->exists = true;
    old->volume = info.dwVolumeSerialNumber;
    old->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // The name as the file has it: a name that differs in more than case
    // (a link's target) leaves the name as given.
    std::vector<char> buf(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    auto* named = reinterpret_cast<FILE_NAME_INFO*>(buf.data());
    if (GetFileInformationByHandleEx(h, FileNameInfo, named, static_cast<DWORD>(buf.size()))) {
      std::wstring own =
          LastPart(std::wstring(named->FileName, named->FileNameLength / sizeof(wchar_t)));
      std::wstring given = LastPart(old->name);
      if (own.size() == given.size() &&
          CompareStringOrdinal(own.c_str(), static_cast<int>(own.size()), given.c_str(),
                               static_cast<int>(given.size()), TRUE) == CSTR_EQUAL) {
        old->name.replace(old->name.size() - given.size(), given.size(), own);
      }
    }
    // No security to be had (a file system without it) leaves the new
    // file the security its folder gives.
    if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                        &old->owner, nullptr, &old->dacl, nullptr,
                        &old->security) == ERROR_SUCCESS) {
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD revision = 0;
      if (GetSecurityDescriptorControl(old->security, &control, &revision)) {
        old->dacl_protected = (control & SE_DACL_PROTECTED) != 0;
      }
    } else {
      old->security = nullptr;
      old->owner = nullptr;
      old->dacl = nullptr;
    }
  }
  CloseHandle(h);
  return rc;
}

// Gives the new file, through its handle, the old one's attributes (but
// read-only), creation time, access list and, where the system allows it,
// owner. A file system that takes none of it keeps the new file as it is.
void CopyOldFileTraits(HANDLE temp, const OldFile& old) {
  if (!old.exists) return;
  // Times of 0 are left as they are; the creation time goes on its own, as
  // a file system that keeps none would refuse the attributes with it.
  FILE_BASIC_INFO basic{};
  basic.FileAttributes =
      (old.basic.FileAttributes &
       (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)) |
      FILE_ATTRIBUTE_ARCHIVE;
  SetFileInformationByHandle(temp, FileBasicInfo, &basic, sizeof basic);
  basic = FILE_BASIC_INFO{};
  basic.CreationTime = old.basic.CreationTime;
  SetFileInformationByHandle(temp, FileBasicInfo, &basic, sizeof basic);
  if (old.dacl != nullptr) {
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
    what |= old.dacl_protected ? PROTECTED_DACL_SECURITY_INFORMATION
                               : UNPROTECTED_DACL_SECURITY_INFORMATION;
    SetSecurityInfo(temp, SE_FILE_OBJECT, what, nullptr, nullptr, old.dacl, nullptr);
  }
  if (old.owner != nullptr) {
    SetSecurityInfo(temp, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, old.owner, nullptr, nullptr,
                    nullptr);
  }
}

// Renames the file open as `h` to `to`, replacing a file there, in one step.
int RenameHandle(HANDLE h, const std::wstring& to) {
  std::vector<char> buf(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.c_str(), to.size() * sizeof(wchar_t));
  SetLastError(ERROR_SUCCESS);
  if (SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buf.size()))) return 0;
  // Wine has been known to fail this call without saying why.
  return GetLastError() == ERROR_SUCCESS ? ERROR_CALL_NOT_IMPLEMENTED : LastSystemError();
}

// True for the failures of a rename that another program's open of a file
// causes, which end when it closes it: a file open anywhere (even shared
// for deletion) is not replaced, one open without that sharing is not
// renamed either.
bool IsHeldOpenElsewhere(int rc) {
  return rc == ERROR_SHARING_VIOLATION || rc == ERROR_ACCESS_DENIED || rc == ERROR_LOCK_VIOLATION;
}

// Opens an existing file for reading or appending, sharing reading and
// writing. Another program's open that shares neither (a replacement being
// put in place under the name, a virus scanner) is waited out for as long as
// a lock, rather than failing the read or the append at once.
HANDLE OpenExisting(const std::string& path, DWORD access) {
  for (int naps = kHoldWaitMs / 10;; --naps) {
    HANDLE h = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || naps <= 0)
      return h;
    Sleep(10);
  }
}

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
HANDLE OpenForRename(const std::wstring& temp) {
  const DWORD access = GENERIC_WRITE | DELETE | WRITE_DAC;
  HANDLE h = CreateFileW(temp.c_str(), access | WRITE_OWNER, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ACCESS_DENIED) return h;
  return CreateFileW(temp.c_str(), access, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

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
    while (n > 0) {
      DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      if (!WriteFile(HandleOf(file), buf, want, &put, nullptr)) return LastSystemError();
      if (put == 0) return kErrShortWrite;
      buf += put;
      n -= put;
    }
    return 0;
  }

  // Each piece goes to the end of the file as it is at that moment, in one
  // write, whatever other programs appended since the open; the handle's
  // position then stands after it, which tells where the bytes landed.
  int Append(FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override {
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    *start = *end = 0;
    bool first = true;
    while (n > 0) {
      DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      OVERLAPPED at_end{};
      at_end.Offset = 0xFFFFFFFF;
      at_end.OffsetHigh = 0xFFFFFFFF;
      if (!WriteFile(HandleOf(file), buf, want, &put, &at_end)) return LastSystemError();
      if (put == 0) return kErrShortWrite;
      if (!SetFilePointerEx(HandleOf(file), zero, &at, FILE_CURRENT)) return LastSystemError();
      std::uint64_t now = static_cast<std::uint64_t>(at.QuadPart);
      if (first) {
        *start = now - put;
      } else if (now - put != *end) {
        *start = kAppendInterleaved;
      }
      *end = now;
      first = false;
      buf += put;
      n -= put;
    }
    return 0;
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
    DWORD put = 0;
    if (err != INVALID_HANDLE_VALUE && err != nullptr)
      WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &put, nullptr);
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

// WinFiles's calls, each failure but a missing file told on standard error
// with the name and its reason, as on POSIX. Another program's file found
// in place at a rename is left unsaid: the job reads and tries again.
class TellingFiles : public Files {
 public:
  int OpenRead(std::string_view name, FileId* file) override {
    return Opened(name, files_.OpenRead(name, file), file);
  }
  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    return Opened(name, files_.OpenAppend(name, file, size), file);
  }
  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    return Opened(name, files_.CreateReplacement(name, file, r), file);
  }
  int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    return On(file, files_.Read(file, buf, cap, got));
  }
  int Write(FileId file, const char* buf, std::size_t n) override {
    return On(file, files_.Write(file, buf, n));
  }
  int Append(FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override {
    return On(file, files_.Append(file, buf, n, start, end));
  }
  int Sync(FileId file) override { return On(file, files_.Sync(file)); }
  int Close(FileId file) override {
    int rc = On(file, files_.Close(file));
    Forget(file);
    return rc;
  }
  int CommitReplacement(const Replacement& r) override {
    return Told(r.target, files_.CommitReplacement(r));
  }
  int SyncFolder(const Replacement& r) override { return files_.SyncFolder(r); }
  int Delete(std::string_view name) override { return Told(name, files_.Delete(name)); }
  void DiscardReplacement(FileId file, const Replacement& r) override {
    files_.DiscardReplacement(file, r);
    Forget(file);
  }
  void TruncateAppendedAndClose(FileId file, std::uint64_t start, std::uint64_t end) override {
    files_.TruncateAppendedAndClose(file, start, end);
    Forget(file);
  }
  void NewJob() override { files_.NewJob(); }
  int LockFile(std::string_view name, int wait_ms, FileId* lock, FileStamp* stamp) override {
    int rc = files_.LockFile(name, wait_ms, lock, stamp);
    return *lock == kNoFile ? Told(name, rc) : Opened(name, rc, lock);
  }
  void UnlockFile(FileId lock) override {
    files_.UnlockFile(lock);
    Forget(lock);
  }
  int StampFile(std::string_view name, FileStamp* stamp) override {
    return Told(name, files_.StampFile(name, stamp));
  }
  int MayReplace(std::string_view name) override { return files_.MayReplace(name); }
  void Tell(std::string_view name, std::string_view reason) override { files_.Tell(name, reason); }

 private:
  int Told(std::string_view name, int rc) {
    if (rc != 0 && rc != kErrReplaced && !IsNotFound(rc)) files_.Tell(name, ErrorText(rc));
    return rc;
  }
  // A file opened under `name`, known by it from now on; a handle's number
  // is used again once it is closed, by whatever route.
  int Opened(std::string_view name, int rc, const FileId* file) {
    if (rc != 0) return Told(name, rc);
    Forget(*file);
    names_.emplace_back(*file, std::string(name));
    return 0;
  }
  int On(FileId file, int rc) {
    for (const auto& [id, name] : names_) {
      if (id == file) return Told(name, rc);
    }
    return rc;
  }
  void Forget(FileId file) {
    std::erase_if(names_, [file](const auto& n) { return n.first == file; });
  }

  WinFiles files_;
  std::vector<std::pair<FileId, std::string>> names_;
};

class WinProcess : public Process {
 public:
  // The program's path in the OEM code page, as the file calls name files.
  WinProcess() { SetFileApisToOEM(); }

  std::string ProgramPath() override {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
      DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return "";
      if (n < buf.size()) return PlainForm(std::string(buf.data(), n));
      if (buf.size() >= 32768) return "";
      buf.resize(buf.size() * 2);
    }
  }

  // A name typed otherwise than as an absolute name with a drive letter and
  // backslashes only is given its full name, as the program's own is. The
  // system's device forms and network names (two separators, or "\??\", at
  // the start) are left as typed: the file calls refuse the device forms.
  std::string DosFolderName(std::string_view typed) override {
    std::string name(typed);
    bool exact = name.size() >= 3 && name[1] == ':' && name[2] == '\\' &&
                 ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                 name.find('/') == std::string::npos;
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    bool device = name.size() >= 2 && separator(name[0]) && (separator(name[1]) || name[1] == '?');
    if (exact || device) return name;
    if (name.empty()) name = ".";
    std::vector<char> buf(MAX_PATH);
    DWORD n = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n >= buf.size()) {
      buf.resize(n + 1);
      n = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    }
    if (n == 0 || n >= buf.size()) return std::string(typed);
    return PlainForm(std::string(buf.data(), n));
  }

  void Tell(std::string_view line) override {
    std::string out = "orvecfg: " + std::string(line) + "\r\n";
    DWORD put = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), out.data(), static_cast<DWORD>(out.size()), &put,
              nullptr);
  }

  void* ReserveBlock(std::size_t bytes) override { return std::malloc(bytes); }
  void ReleaseBlock(void* block) override { std::free(block); }
};

}  // namespace

int LastSystemError() {
  DWORD e = GetLastError();
  return e != 0 ? static_cast<int>(e) : ERROR_GEN_FAILURE;
}

Files& HostFiles() {
  static TellingFiles host;
  return host;
}

Process& HostProcess() {
  static WinProcess host;
  return host;
}

std::string SystemErrorText(int error) {
  char words[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(error), 0, words, sizeof words, nullptr);
  while (n > 0 && (words[n - 1] == '\r' || words[n - 1] == '\n' || words[n - 1] == '.')) --n;
  return n > 0 ? std::string(words, n) : "error " + std::to_string(error);
}

bool IsNotFound(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_DRIVE || error == kErrNameTooLong;
}

}  // namespace platform
