// What a replacement on Windows needs besides the rename: see
// replacement_win.h.
#include "platform/files/replacement_win.h"

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/file_checks_win.h"
#include "platform/files/interrupt_temps.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"
#include "platform/files/win_names.h"

namespace platform {

// The process id in `name` when it is a temporary file of `base`, the name
// CreateTempBeside gives, in any case as the system compares names; else 0.
// Its counter goes to *counter.
DWORD TempPid(const std::wstring& name, const std::wstring& base, unsigned long* counter) {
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
  return static_cast<DWORD>(TempOwner(rest, counter));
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
// whose process this machine can't see, is left. One named with this
// process's id that this run did not make is an earlier process's: Windows
// soon gives a freed id to a new process.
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
    unsigned long counter = 0;
    DWORD owner = TempPid(found.cFileName, base, &counter);
    if (owner == 0) continue;
    if (owner == GetCurrentProcessId() ? MadeByThisRun(target, counter) : ProcessIsThere(owner))
      continue;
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

bool TryLock(HANDLE h) {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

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

}  // namespace platform
