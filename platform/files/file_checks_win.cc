// What the Windows file calls look at first: see file_checks_win.h. And the
// system's error codes in words.
#include "platform/files/file_checks_win.h"

#include <string>

#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"

namespace platform {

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

// The check before a file is written, appended to, replaced or deleted: 0
// when `path` may be, else why not (a device form is refused as a folder
// that is not there, a folder or a read-only file as Attributes tells). Its
// attributes go to *attr when given.
int MayWrite(const std::string& path, DWORD* attr) {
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

int LastSystemError() {
  DWORD e = GetLastError();
  return e != 0 ? static_cast<int>(e) : ERROR_GEN_FAILURE;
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
