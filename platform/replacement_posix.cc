// Links, kept attributes and stale temporary files of a replacement: see
// replacement_posix.h.
#include "platform/replacement_posix.h"

#include <dirent.h>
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

#include "platform/host_system.h"

namespace platform {
namespace {

int Err() { return errno != 0 ? errno : EIO; }

// Names of extended attributes as the system lists them: each ends in a NUL.
struct Names {
  std::vector<char> bytes;

  template <typename Each>
  void ForEach(Each each) const {
    for (std::size_t i = 0; i < bytes.size(); i += std::strlen(bytes.data() + i) + 1) each(bytes.data() + i);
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
int ListNames(List list, Names* names) {
  for (;;) {
    ssize_t n = list(nullptr, 0);
    if (n < 0) return errno == ENOTSUP ? (names->bytes.clear(), 0) : Err();
    names->bytes.resize(static_cast<std::size_t>(n));
    if (n == 0) return 0;
    n = list(names->bytes.data(), names->bytes.size());
    if (n >= 0) {
      names->bytes.resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return Err();  // else it grew meanwhile
  }
}

// The system's own policy labels (SELinux, file capabilities, trusted.*).
bool PolicyAttribute(const char* name) {
  return std::strncmp(name, "security.", 9) == 0 || std::strncmp(name, "trusted.", 8) == 0;
}

// True when `fd` holds the attribute `name` with exactly `value`.
bool Holds(int fd, const char* name, const std::vector<char>& value) {
  std::vector<char> now(value.size() + 1);
  ssize_t got = fgetxattr(fd, name, now.data(), now.size());
  return got == static_cast<ssize_t>(value.size()) &&
         std::memcmp(now.data(), value.data(), value.size()) == 0;
}

// Makes the extended attributes of `fd` those of `from`.
int CopyAttributes(int fd, const std::string& from) {
  Names names, born;
  auto old_list = [&](char* b, std::size_t n) { return listxattr(from.c_str(), b, n); };
  auto new_list = [&](char* b, std::size_t n) { return flistxattr(fd, b, n); };
  if (int rc = ListNames(old_list, &names)) return rc;
  if (int rc = ListNames(new_list, &born)) return rc;
  int rc = 0;
  // What the new file was born with (a folder's default ACL) but the old
  // file lacks goes.
  born.ForEach([&](const char* name) {
    if (rc == 0 && !names.Has(name) && !PolicyAttribute(name) && fremovexattr(fd, name) != 0) rc = EACCES;
  });
  std::vector<char> value;
  names.ForEach([&](const char* name) {
    if (rc != 0) return;
    ssize_t size = getxattr(from.c_str(), name, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size) + 1);  // room to see it grow
      size = getxattr(from.c_str(), name, value.data(), value.size());
    }
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      if (fsetxattr(fd, name, value.data(), value.size(), 0) == 0 || Holds(fd, name, value)) return;
    }
    if (!PolicyAttribute(name)) rc = EACCES;
  });
  return rc;
}

// The process id in a temporary file's name "<base>.<pid>.<n>.tmp", or 0.
pid_t TempOwner(std::string_view name, std::string_view base) {
  if (!name.starts_with(base)) return 0;
  unsigned long process = TempProcess(name.substr(base.size()));
  return process <= static_cast<unsigned long>(std::numeric_limits<pid_t>::max()) ? static_cast<pid_t>(process) : 0;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

int FollowLinks(const std::string& path, std::string* end, bool* found, struct stat* st) {
  std::string at = path;
  for (int hops = 0; hops <= 40; ++hops) {
    *found = lstat(at.c_str(), st) == 0;
    if (!*found || !S_ISLNK(st->st_mode)) {
      int why = errno;  // the caller tells a missing end from a failed lstat
      *end = at;
      errno = why;
      return 0;
    }
    char buf[PATH_MAX];
    ssize_t n = readlink(at.c_str(), buf, sizeof buf);
    if (n < 0) return Err();
    if (n == 0 || n == static_cast<ssize_t>(sizeof buf)) return ENAMETOOLONG;
    std::string to(buf, static_cast<std::size_t>(n));
    at = to[0] == '/' ? to : FolderOf(at) + "/" + to;
  }
  return ELOOP;
}

int KeepAttributes(int fd, const std::string& path, const struct stat& old) {
  struct stat now;
  if (fstat(fd, &now) != 0) return Err();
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
  if (int rc = CopyAttributes(fd, path)) return rc;
  mode_t mode = old.st_mode & 07777;
  if (!owner_kept) mode &= ~S_ISUID;  // never set-user-id to another owner
  // A file system without permission bits (FAT) refuses; the bits it shows
  // are then all there is to keep.
  if (fchmod(fd, mode) != 0 && (fstat(fd, &now) != 0 || (now.st_mode & 0777) != (mode & 0777))) return EACCES;
  return 0;
}

void RemoveStaleTemps(const std::string& target) {
  std::size_t slash = target.rfind('/');
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  int dir = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  // The folder's entries read straight into a small block on the stack: the
  // library's reader would take a 32 KiB block from the heap for a folder of
  // a dozen names.
  alignas(dirent64) char entries[2048];
  for (;;) {
    ssize_t got = getdents64(dir, entries, sizeof entries);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(entries + at);
      at += e->d_reclen;
      pid_t pid = TempOwner(e->d_name, base);
      // A process that is there (EPERM says it is someone else's) keeps its
      // file; so does this process.
      if (pid <= 1 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
      struct stat st;
      if (fstatat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
        unlinkat(dir, e->d_name, 0);
      }
    }
  }
  close(dir);
}

}  // namespace platform
