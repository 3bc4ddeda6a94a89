// Links, kept attributes and stale temporary files of a replacement: see
// replacement_posix.h.
#include "platform/files/replacement_posix.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"

namespace platform {
namespace {

// Names of extended attributes as the system lists them: each ends in a NUL.
struct XattrNames {
  std::vector<char> bytes;

  template <typename Each>
  void ForEach(Each each) const {
    for (std::size_t i = 0; i < bytes.size(); i += std::strlen(bytes.data() + i) + 1)
      each(bytes.data() + i);
  }

  bool Has(const char* name) const {
    bool found = false;
    ForEach([&](const char* n) { found = found || std::strcmp(n, name) == 0; });
    return found;
  }
};

// Fills `names` by `list(buffer, size)`, a listxattr of one file; a file
// system without extended attributes has none.
template <typename List>
int ListXattrNames(List list, XattrNames* names) {
  for (;;) {
    ssize_t n = list(nullptr, 0);
    if (n < 0) return errno == ENOTSUP ? (names->bytes.clear(), 0) : LastSystemError();
    names->bytes.resize(static_cast<std::size_t>(n));
    if (n == 0) return 0;
    n = list(names->bytes.data(), names->bytes.size());
    if (n >= 0) {
      names->bytes.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return LastSystemError();  // else it grew meanwhile
  }
}

// The system's own policy labels (SELinux, file capabilities, trusted.*).
bool PolicyAttribute(const char* name) {
  return std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
}

// True when `fd` holds the attribute `name` with exactly `value`.
bool HasXattrValue(int fd, const char* name, const std::vector<char>& value) {
  std::vector<char> now(value.size() + 1);
  ssize_t got = fgetxattr(fd, name, now.data(), now.size());
  return got == static_cast<ssize_t>(value.size()) &&
         std::memcmp(now.data(), value.data(), value.size()) == 0;
}

// Makes the extended attributes of `fd` those of the old file: `from_fd`
// when it is open (not -1), else the file at `from`.
int CopyAttributes(int fd, int from_fd, const std::string& from) {
  XattrNames names, born;
  auto old_list = [&](char* b, std::size_t n) {
    return from_fd >= 0 ? flistxattr(from_fd, b, n) : listxattr(from.c_str(), b, n);
  };
  auto old_get = [&](const char* name, void* b, std::size_t n) {
    return from_fd >= 0 ? fgetxattr(from_fd, name, b, n) : getxattr(from.c_str(), name, b, n);
  };
  auto new_list = [&](char* b, std::size_t n) { return flistxattr(fd, b, n); };
  if (int rc = ListXattrNames(old_list, &names)) return rc;
  if (int rc = ListXattrNames(new_list, &born)) return rc;
  int rc = 0;
  // What the new file was born with (a folder's default ACL) but the old
  // file lacks goes.
  born.ForEach([&](const char* name) {
    if (rc == 0 && !names.Has(name) && !PolicyAttribute(name) && fremovexattr(fd, name) != 0)
      rc = EACCES;
  });
  std::vector<char> value;
  names.ForEach([&](const char* name) {
    if (rc != 0) return;
    ssize_t size = old_get(name, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size) + 1);  // room to see it grow
      size = old_get(name, value.data(), value.size());
    }
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      if (fsetxattr(fd, name, value.data(), value.size(), 0) == 0 || HasXattrValue(fd, name, value))
        return;
    }
    if (!PolicyAttribute(name)) rc = EACCES;
  });
  return rc;
}

// The process id in a temporary file's name "<base>.<pid>.<n>.tmp", or 0;
// its counter <n> in *counter.
pid_t TempPid(std::string_view name, std::string_view base, unsigned long* counter) {
  if (!name.starts_with(base)) return 0;
  unsigned long process = TempOwner(name.substr(base.size()), counter);
  return process <= static_cast<unsigned long>(std::numeric_limits<pid_t>::max())
             ? static_cast<pid_t>(process)
             : 0;
}

}  // namespace

int KeepAttributes(int fd, int old_fd, const std::string& path, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return LastSystemError();
  bool owner_kept = now.st_uid == old.st_uid;
  if (!owner_kept || now.st_gid != old.st_gid) {
    if (fchown(fd, old.st_uid, old.st_gid) == 0) {
      owner_kept = true;
    } else if (now.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // The group's other users, LORD's among them, could lose the file.
      return EACCES;
    }
  }
  // After the owner: a change of owner clears file capabilities.
  if (int rc = CopyAttributes(fd, old_fd, path)) return rc;
  mode_t mode = old.st_mode & 07777;
  if (!owner_kept) mode &= ~S_ISUID;  // never set-user-id to another owner
  // A file system without permission bits (FAT) refuses; the bits it shows
  // are then all there is to keep.
  if (fchmod(fd, mode) != 0 && (fstat(fd, &now) != 0 || (now.st_mode & 0777) != (mode & 0777)))
    return EACCES;
  return 0;
}

void RemoveStaleTemps(int dir, std::vector<std::string>* names, std::string_view base,
                      const std::string& target, uid_t own) {
  struct stat folder;
  bool sticky = fstat(dir, &folder) == 0 && (folder.st_mode & S_ISVTX) != 0;
  for (std::size_t i = 0; i < names->size();) {
    const std::string& name = (*names)[i];
    unsigned long counter = 0;
    pid_t pid = TempPid(name, base, &counter);
    // A process that is there (EPERM says it is someone else's) keeps its
    // file; this process keeps the files this run made.
    bool kept = pid <= 0 || (pid == getpid() ? MadeByThisRun(target, counter)
                                             : kill(pid, 0) == 0 || errno != ESRCH);
    struct stat st;
    if (kept || fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        (sticky && st.st_uid != own) || unlinkat(dir, name.c_str(), 0) != 0) {
      ++i;
      continue;
    }
    names->erase(names->begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace platform
