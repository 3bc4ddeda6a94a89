// What the POSIX file and process hosts share: see host_posix.h.
#include "platform/files/host_posix.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"
#include "platform/files/write_all_posix.h"

namespace platform {

std::vector<OwnFolder> own_folders;

// One line on standard error, for the operator and never for the console.
void ReportOnStderr(const std::string& line) {
  std::string out = "orvecfg: " + line + "\n";
  WriteAll(2, out.data(), out.size(), false);
}

// A file call that failed: one line on standard error with the host path
// and the system's words for the error, unless the file is simply not there.
int ReportFileError(const std::string& host, int rc) {
  if (rc == 0 || IsNotFound(rc)) return rc;
  ReportOnStderr(host + ": " + ErrorText(rc));
  return rc;
}

// `path` with its links, dots and doubled slashes resolved; `path` itself
// when that fails. Heap, not stack: see bench/README.md, "Stack depth".
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// The current folder; "" when it can't be had.
std::string CurrentFolder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

int LastSystemError() { return errno != 0 ? errno : EIO; }

std::string SystemErrorText(int error) { return std::strerror(error); }

bool IsNotFound(int error) {
  return error == ENOENT || error == ENOTDIR || error == kErrNoDrive || error == kErrNameTooLong;
}

}  // namespace platform
