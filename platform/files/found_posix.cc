// The POSIX file host's calls on what the walk found: see found_posix.h.
#include "platform/files/found_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/chars.h"
#include "platform/files/host_posix.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"

namespace platform {

// The last part of a host path.
std::string LastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

FoundKey KeyOf(std::string_view name, bool follow_last) {
  FoundKey key{std::string(name), follow_last};
  for (char& c : key.name) c = c == '/' ? '\\' : UpperChar(c);
  return key;
}

// True when `names` holds `name` exactly.
bool Contains(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The status of the found name in its folder as it is now, looked at with
// the run's ids there: 0 or an error code.
int StatInFolder(const Found& f, struct stat* st) {
  ActAs as(f.ids);
  if (!as.ok()) return EPERM;
  return fstatat(f.folder->fd, f.leaf.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0
                                                                             : LastSystemError();
}

// The uid whose files a run may take for its own: its ids' there.
uid_t OwnUid(const Ids& ids) { return ids.own ? geteuid() : ids.uid; }

// Where a temporary file made in `folder` with `ids` lies, for the
// interrupt's clean-up.
TempPlace PlaceOf(const Folder& folder, const Ids& ids) {
  TempPlace at;
  at.folder = folder.fd;
  at.other_ids = !ids.own;
  at.uid = ids.uid;
  at.gid = ids.gid;
  return at;
}

// Whether /proc shows this process's descriptors.
bool ProcFds() {
  static const bool proc = access("/proc/self/fd", X_OK) == 0;
  return proc;
}

// A path for calls that take one and reach the found file itself: the
// system's own name of its descriptor, or its host path where /proc is
// missing.
std::string PathOf(const Found& f) {
  if (!ProcFds()) return f.host;
  // The walk's descriptor, or, once OpenFound has handed it to the lock, the
  // lock's.
  return FdPath(f.fd >= 0 ? f.fd : f.lock);
}

// May the run write this existing file: the system's access check with the
// ids it works with there. The folder's permission does not enter into it,
// nor the DOS read-only rule (ReadOnly), which the caller looks at first.
int MayWrite(const Found& f) {
  ActAs as(f.ids);
  if (!as.ok()) return EPERM;
  return faccessat(AT_FDCWD, PathOf(f).c_str(), W_OK, AT_EACCESS) == 0 ? 0 : LastSystemError();
}

int MayWriteIn(const Found& f) {
  ActAs as(f.ids);
  if (!as.ok()) return EPERM;
  return faccessat(AT_FDCWD, FdPath(f.folder->fd).c_str(), W_OK | X_OK, AT_EACCESS) == 0
             ? 0
             : LastSystemError();
}

// What the system refused to a root run working with another account's ids
// there is a refusal, told as such; any other failure as it is.
int Failed(const Ids& ids, const std::string& host, const std::string& asked, Deed deed, int rc) {
  if (!ids.own && (rc == EACCES || rc == EPERM)) {
    ReportOnStderr(RefusalWhy(ids, host, asked, deed));
    return kErrRefused;
  }
  return ReportFileError(host, rc);
}

int Failed(const Found& f, Deed deed, int rc) { return Failed(f.ids, f.host, f.asked, deed, rc); }

// Opens the regular file found, never another that has taken its name. A
// file the walk opened with `flags` (Walker::Find) is taken as it is: the
// caller owns the descriptor from then on. Any other is reopened through
// /proc from the descriptor found, so that a FIFO or device put in the
// file's place since is never opened; where /proc is missing, by its name
// in the folder's descriptor, checked to be the file found. The open does
// not block; the descriptor keeps its non-blocking flag, which regular files
// ignore (on a file system that does not, the first read or write that it
// refuses switches it off: SwitchedToBlocking). *st gets the open file's
// status; a caller that needs none passes nullptr.
int OpenFound(Found& f, int flags, int* fd, struct stat* st) {
  if (f.fd >= 0 && f.fd_flags == flags) {
    *fd = f.fd;
    f.fd = -1;
    f.fd_flags = -1;
    if (st != nullptr) *st = f.st;
    return 0;
  }
  int o = flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  bool by_name = f.fd < 0 || !ProcFds();
  int got = -1;
  {
    ActAs as(f.ids);
    if (!as.ok()) return EPERM;
    got = by_name ? openat(f.folder->fd, f.leaf.c_str(), o | O_NOFOLLOW)
                  : open(FdPath(f.fd).c_str(), o);
    if (got < 0) return LastSystemError();
  }
  // Reopened through /proc, the descriptor is the very file found; by its
  // name it may be another that has taken the name since.
  if (st == nullptr && !by_name) {
    *fd = got;
    return 0;
  }
  struct stat own;
  if (st == nullptr) st = &own;
  int rc = fstat(got, st) != 0 ? LastSystemError() : 0;
  if (rc == 0 && (st->st_dev != f.st.st_dev || st->st_ino != f.st.st_ino))
    rc = ENOENT;  // no longer the one found
  if (rc != 0) {
    close(got);
    return rc;
  }
  *fd = got;
  return 0;
}

// A descriptor opened not to block (a lock's) that a file system holds to
// it: switched to blocking, so the read can wait as reads of files do.
bool SwitchedToBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK) != 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

FileStamp StampOf(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// Locks held by an open file description are shared with no other open of
// the same file, even in this process, and are not let go when another
// descriptor of the file is closed. Where the system lacks them, the
// process-wide record locks serve between processes.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

// 0 when the whole file is locked for writing, EAGAIN or EACCES while
// another holds a lock on it.
int TryLock(int fd) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end, however far the file grows
  return fcntl(fd, kSetLock, &fl) == 0 ? 0 : LastSystemError();
}

// True when TryLock failed because another holds a lock on the file.
bool IsLockBusy(int rc) { return rc == EAGAIN || rc == EACCES; }

// The pause between two tries of a lock held elsewhere.
void SleepTenMs() {
  struct timespec ten_ms = {0, 10 * 1000 * 1000};
  nanosleep(&ten_ms, nullptr);
}

}  // namespace platform
