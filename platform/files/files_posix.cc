// The host's file calls on POSIX (its process is in process_posix.cc, its
// console in console_posix.cc): DOS names mapped through DOS_DRIVES, regular
// files only, with the DOS read-only rule (owner-write bit clear) on top of
// the system's own permissions, durable replacement by rename that keeps the
// old file's owner, group, mode and extended attributes (ACLs among them)
// and replaces the file at the end of a chain of links, files found once per
// job through descriptors (walk_posix.h, found_posix.h) with a run as root
// working in a folder with the ids of the account that may write it, a
// failed file call told on standard error, and removal of unfinished
// temporary files when the program is interrupted or was killed.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/chars.h"
#include "platform/files/dos_names_posix.h"
#include "platform/files/files.h"
#include "platform/files/found_posix.h"
#include "platform/files/host_posix.h"
#include "platform/files/interrupt_temps.h"
#include "platform/files/replacement_posix.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"
#include "platform/files/walk_posix.h"
#include "platform/files/write_all_posix.h"

namespace platform {
namespace {

class PosixFiles : public Files {
 public:
  int OpenRead(std::string_view name, FileId* file) override {
    Found* f = nullptr;
    if (int rc = Find(name, kFindAfresh, &f, O_RDONLY)) return rc;
    // What is no regular file reads as missing.
    if (!f->exists || !S_ISREG(f->st.st_mode)) return ENOENT;
    int fd = -1;
    if (int rc = OpenFound(*f, O_RDONLY, &fd, nullptr)) return Failed(*f, Deed::kRead, rc);
    hosts_.emplace_back(fd, f->host);
    *file = fd;
    return 0;
  }

  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    Found* f = nullptr;
    if (int rc = Find(name, kFindAfresh, &f, O_WRONLY | O_APPEND)) return rc;
    if (!f->exists) return ENOENT;
    if (!S_ISREG(f->st.st_mode)) return ReportFileError(f->host, EACCES);
    if (ReadOnly(f->st)) return ReportFileError(f->host, kErrReadOnly);
    struct stat st;
    int fd = -1;
    if (int rc = OpenFound(*f, O_WRONLY | O_APPEND, &fd, size == nullptr ? nullptr : &st))
      return Failed(*f, Deed::kWrite, rc);
    if (size != nullptr) *size = static_cast<std::uint64_t>(st.st_size);
    hosts_.emplace_back(fd, f->host);
    *file = fd;
    return 0;
  }

  // The file at the end of a chain of links is replaced; a link stays a link.
  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    Found* f = nullptr;
    if (int rc = Find(name, kFindAsLocked, &f)) return rc;
    if (f->exists) {
      if (!S_ISREG(f->st.st_mode)) return ReportFileError(f->host, EACCES);
      if (ReadOnly(f->st)) return ReportFileError(f->host, kErrReadOnly);
      // A file this run holds the lock of was opened for writing to take it.
      if (f->lock < 0) {
        if (int rc = MayWrite(*f)) return Failed(*f, Deed::kWrite, rc);
      }
    }
    Folder& folder = *f->folder;
    const Ids ids = f->ids;
    // Another account's link leads to a folder not its own: what lies there
    // is left alone.
    if (!ids.link && walker_.List(folder, f->leaf)) {
      ActAs as(ids);
      if (as.ok()) RemoveStaleTemps(folder.fd, &folder.names, f->leaf, f->host, OwnUid(ids));
    }
    std::string temp;
    int fd = -1;
    // A file that replaces another is made open to this user alone: whoever
    // opened it before it has the old file's owner, group and mode could
    // keep writing to it once it has taken the old one's place.
    mode_t made = f->exists ? 0600 : 0666;
    auto create = [&fd, &folder, &ids, made](const std::string& temp_name) {
      PlaceTemp(temp_name.c_str(), PlaceOf(folder, ids));
      ActAs as(ids);
      if (!as.ok()) return EPERM;
      fd = openat(folder.fd, LastComponent(temp_name).c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, made);
      if (fd < 0) return LastSystemError();
      struct stat st;
      if (fstat(fd, &st) == 0)
        MadeTemp(temp_name.c_str(), static_cast<std::uint64_t>(st.st_dev),
                 static_cast<std::uint64_t>(st.st_ino));
      return 0;
    };
    if (int rc = CreateTempBeside(f->host, static_cast<unsigned long>(getpid()), EEXIST, create,
                                  &temp)) {
      return Failed(*f, Deed::kCreate, rc);
    }
    r->temp = temp;
    r->target = f->host;
    temps_.push_back(TempFile{temp, f->folder, f->leaf, ids, f->asked});
    int rc = 0;
    if (f->exists) {
      // The new file is the ids' own. Replacing a file of the same owner it
      // keeps that file's group, which the owner had already, though the
      // owner's groups are not known to the ids.
      if (!ids.own && f->st.st_uid == ids.uid) {
        // A refusal is left to KeepAttributes, which tries the group again
        // with the ids.
        int refused = fchown(fd, static_cast<uid_t>(-1), f->st.st_gid);
        (void)refused;
      }
      // The file locked is read through the lock's own descriptor.
      ActAs as(ids);
      rc = !as.ok() ? EPERM
                    : KeepAttributes(fd, f->lock, f->lock >= 0 ? std::string() : PathOf(*f), f->st);
    } else if (ids.no_owner && (folder.st.st_mode & S_ISVTX) == 0 &&
               fchown(fd, folder.st.st_uid, static_cast<gid_t>(-1)) != 0) {
      // A new file in a folder of root's that others may write is root's,
      // as the folder is; in a sticky one it stays the ids' own, which
      // alone may rename it there.
      rc = LastSystemError();
    }
    if (rc != 0) {
      DiscardReplacement(fd, *r);
      return Failed(*f, Deed::kReplace, rc);
    }
    hosts_.emplace_back(fd, f->host);
    *file = fd;
    return 0;
  }

  int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    for (;;) {
      ssize_t n = read(static_cast<int>(file), buf, cap);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno == EAGAIN && SwitchedToBlocking(static_cast<int>(file))) continue;
      if (errno != EINTR) return CallFailed(file, LastSystemError());
    }
  }

  int Write(FileId file, const char* buf, std::size_t n) override {
    int rc = WriteAll(static_cast<int>(file), buf, n, false);
    return rc == 0 ? 0 : CallFailed(file, rc);
  }

  // With O_APPEND each write lands at the end as it then is; the offset
  // after it tells where.
  int Append(FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override {
    int fd = static_cast<int>(file);
    *start = *end = 0;
    bool first = true;
    while (n > 0) {
      ssize_t put = write(fd, buf, n);
      if (put < 0 && (errno == EINTR || (errno == EAGAIN && SwitchedToBlocking(fd)))) continue;
      if (put < 0) return CallFailed(file, LastSystemError());
      if (put == 0) return CallFailed(file, kErrShortWrite);
      off_t after = lseek(fd, 0, SEEK_CUR);
      if (after < 0) {
        *start = kAppendInterleaved;  // not known where they went: none is taken back
      } else {
        std::uint64_t landed = static_cast<std::uint64_t>(after) - static_cast<std::uint64_t>(put);
        if (first) *start = landed;
        if (!first && landed != *end) *start = kAppendInterleaved;
        *end = static_cast<std::uint64_t>(after);
      }
      first = false;
      buf += put;
      n -= static_cast<std::size_t>(put);
    }
    return 0;
  }

  int Sync(FileId file) override {
    return fsync(static_cast<int>(file)) == 0 ? 0 : CallFailed(file, LastSystemError());
  }

  int Close(FileId file) override {
    int rc = close(static_cast<int>(file)) == 0 ? 0 : CallFailed(file, LastSystemError());
    Forget(file);
    return rc;
  }

  int CommitReplacement(const Replacement& r) override {
    // An interrupt between the rename and the unregistering removes a name
    // that is gone: the file is in place.
    TempFile* p = TempOf(r);
    if (p == nullptr) return EINVAL;  // no replacement this system made
    Folder& folder = *p->folder;
    {
      ActAs as(p->ids);
      if (!as.ok() ||
          renameat(folder.fd, LastComponent(r.temp).c_str(), folder.fd, p->leaf.c_str()) != 0)
        return Failed(p->ids, r.target, p->asked, Deed::kReplace,
                      as.ok() ? LastSystemError() : EPERM);
    }
    if (folder.listed && !Contains(folder.names, p->leaf)) folder.names.push_back(p->leaf);
    UnregisterTemp(r.temp.c_str());
    return 0;
  }

  int SyncFolder(const Replacement& r) override {
    TempFile* p = TempOf(r);
    if (p == nullptr) return EINVAL;
    int fd = -1;
    {
      ActAs as(p->ids);
      if (as.ok()) fd = walker_.ReadFd(*p->folder);
    }
    int rc = fd < 0 ? LastSystemError() : fsync(fd) == 0 ? 0 : LastSystemError();
    DropTemp(p);
    // Some file systems cannot sync a folder; the rename itself is done.
    return rc == EINVAL ? 0 : rc;
  }

  // The rules look at the file a link leads to; the link itself goes.
  int Delete(std::string_view name) override {
    Found* to = nullptr;
    if (int rc = Find(name, kFindAfresh, &to)) return rc;
    if (!to->exists) return ENOENT;
    if (!S_ISREG(to->st.st_mode)) return ReportFileError(to->host, EACCES);
    if (ReadOnly(to->st)) return ReportFileError(to->host, kErrReadOnly);
    if (int rc = MayWrite(*to)) return Failed(*to, Deed::kWrite, rc);
    Found* f = nullptr;
    if (int rc = Find(name, kFindLinkItself, &f)) return rc;
    if (!f->exists) return ENOENT;
    Folder& folder = *f->folder;
    {
      ActAs as(f->ids);
      if (!as.ok() || unlinkat(folder.fd, f->leaf.c_str(), 0) != 0)
        return Failed(*f, Deed::kRemove, as.ok() ? LastSystemError() : EPERM);
    }
    if (folder.listed) std::erase(folder.names, f->leaf);
    return 0;
  }

  void DiscardReplacement(FileId file, const Replacement& r) override {
    if (file != kNoFile) close(static_cast<int>(file));
    Forget(file);
    TempFile* p = TempOf(r);
    if (p != nullptr) {
      ActAs as(p->ids);
      unlinkat(p->folder->fd, LastComponent(r.temp).c_str(), 0);
      DropTemp(p);
    }
    UnregisterTemp(r.temp.c_str());
  }

  void TruncateAppendedAndClose(FileId file, std::uint64_t start, std::uint64_t end) override {
    int fd = static_cast<int>(file);
    struct stat st;
    if (start < end && fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == end &&
        ftruncate(fd, static_cast<off_t>(start)) != 0) {
      // Nothing more can be done for the file.
    }
    close(fd);
    Forget(file);
  }

  void NewJob() override { walker_.EndJob(); }

  void ExpectNames(const std::vector<std::string_view>& names) override { walker_.Expect(names); }

  int LockFile(std::string_view name, int wait_ms, FileId* lock, FileStamp* stamp) override {
    *lock = kNoFile;
    *stamp = FileStamp{};
    int sleeps_left = wait_ms / 10;
    // A holder that replaced the file took the name away from the file it
    // had locked; the lock is then taken again on the new one.
    std::string host;
    for (int tries = 0; tries < 100; ++tries) {
      Found* f = nullptr;
      if (int rc = Find(name, kFindAfresh, &f, O_RDWR)) return IsNotFound(rc) ? 0 : rc;
      if (!f->exists) return 0;
      host = f->host;
      *stamp = StampOf(f->st);
      // Only a regular file this user may write is opened (never a device or
      // a FIFO); anything else is not locked, and the caller's own open
      // reports it. The system's own refusal comes from the open itself.
      if (!S_ISREG(f->st.st_mode) || ReadOnly(f->st)) return 0;
      int fd = -1;
      // A file that cannot be opened for writing, whatever the reason (no
      // right to, a read-only file system, an overlay whose copy up to its
      // full upper layer fails), is not locked: the job's own read and
      // write then tell what they find.
      if (OpenFound(*f, O_RDWR, &fd, nullptr) != 0) return 0;
      int rc = TryLock(fd);
      bool waited = false;
      while (IsLockBusy(rc) && sleeps_left > 0) {
        SleepTenMs();
        --sleeps_left;
        waited = true;
        rc = TryLock(fd);
      }
      if (rc != 0) {
        close(fd);
        if (IsLockBusy(rc)) return ReportFileError(f->host, kErrLocked);
        return 0;  // a file system without locks
      }
      // A lock had at once was taken on the file the name led to at the
      // open; one waited for is looked at again, as its holder may have
      // put a new file in its place before letting go. (A holder that let
      // go in the instant between the open and the lock is found by the
      // stamp check before the rename.)
      struct stat st;
      struct stat now;
      if (fstat(fd, &st) == 0 &&
          (!waited ||
           (StatInFolder(*f, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino))) {
        *stamp = StampOf(st);
        *lock = fd;
        f->lock = fd;
        hosts_.emplace_back(fd, f->host);
        return 0;
      }
      close(fd);
    }
    // Each lock had was on a file no longer under the name.
    ReportOnStderr(host +
                   ": another program put a new file in its place each time its lock was had");
    return kErrLocked;
  }

  int MayReplace(std::string_view name) override {
    Found* f = nullptr;
    if (int rc = Find(name, kFindAfresh, &f)) return IsNotFound(rc) ? 0 : rc;
    if (f->exists) {
      if (!S_ISREG(f->st.st_mode)) return EACCES;
      if (ReadOnly(f->st)) return kErrReadOnly;
      if (int rc = MayWrite(*f)) return rc;
    }
    // The new file is made beside the old one and renamed over it, or made
    // afresh: either way its folder must take a new name.
    return MayWriteIn(*f);
  }

  // The name's host path as it is written, as a refusal names it, with no
  // look at the files: where its links lead may not be the run's to tell.
  void Tell(std::string_view name, std::string_view reason) override {
    TakeDriveMap();
    std::string start;
    std::vector<std::string> parts;
    std::string host = SplitDosName(name, drives_, own_folders, &start, &parts) == 0
                           ? JoinHost(start, parts)
                           : std::string(name);
    ReportOnStderr(host + ": " + std::string(reason));
  }

  void UnlockFile(FileId lock) override {
    if (lock == kNoFile) return;
    walker_.LockReleased(static_cast<int>(lock));
    close(static_cast<int>(lock));
    Forget(lock);
  }

  // The file the lock on this name found, while it is held, looked at again
  // where it was found.
  int StampFile(std::string_view name, FileStamp* stamp) override {
    *stamp = FileStamp{};
    Found* f = nullptr;
    if (int rc = Find(name, kFindAsLocked, &f)) return IsNotFound(rc) ? 0 : rc;
    struct stat st;
    if (int rc = StatInFolder(*f, &st)) return IsNotFound(rc) ? 0 : ReportFileError(f->host, rc);
    *stamp = StampOf(st);
    return 0;
  }

 private:
  // Finds a DOS name as `flags` say (FindFlags). A change of the drive map
  // begins a new job. `open_flags`: how the caller opens the file it finds
  // (Walker::Find); -1 when it opens none.
  int Find(std::string_view name, unsigned flags, Found** f, int open_flags = -1) {
    TakeDriveMap();
    bool follow_last = (flags & kFindLinkItself) == 0;
    FoundKey key = KeyOf(name, follow_last);
    if ((flags & kFindAsLocked) != 0) {
      if (Found* g = walker_.FoundUnderLock(key)) {
        *f = g;
        return 0;
      }
    }
    std::string start;
    std::vector<std::string> parts;
    if (int rc = SplitDosName(name, drives_, own_folders, &start, &parts)) return rc;
    std::string why;
    int rc = walker_.Find(key, start, parts, follow_last, open_flags, f, &why);
    if (rc == kErrRefused) ReportOnStderr(why);
    if (rc != 0 && rc != kErrRefused) ReportFileError(JoinHost(start, parts), rc);
    return rc;
  }

  // The drive map as DOS_DRIVES gives it now; a change begins a new job.
  void TakeDriveMap() {
    const char* entries = std::getenv("DOS_DRIVES");
    std::string_view drives_now = entries == nullptr ? "" : entries;
    if (drives_now == drives_seen_) return;
    walker_.EndJob();
    drives_seen_ = drives_now;
    drives_ = ParseDriveMap(drives_now);
  }

  // A call on an open file that failed: told with the file's host path.
  int CallFailed(FileId file, int rc) {
    for (const auto& [fd, host] : hosts_) {
      if (fd == file) return ReportFileError(host, rc);
    }
    return rc;
  }

  // An open file let go.
  void Forget(FileId file) {
    std::erase_if(hosts_, [file](const auto& h) { return h.first == file; });
  }

  // A replacement's temporary file, its folder, the name it will take
  // there, the ids it is made with and the name as asked for.
  struct TempFile {
    std::string temp;
    std::shared_ptr<Folder> folder;
    std::string leaf;
    Ids ids;
    std::string asked;
  };

  TempFile* TempOf(const Replacement& r) {
    for (TempFile& p : temps_) {
      if (p.temp == r.temp) return &p;
    }
    return nullptr;
  }

  void DropTemp(TempFile* p) { temps_.erase(temps_.begin() + (p - temps_.data())); }

  Walker walker_;
  std::string drives_seen_;
  DriveMap drives_;  // drives_seen_ parsed: no drive for the empty value
  std::vector<TempFile> temps_;
  // The host path of each file open through these calls, for the words of a
  // call on it that fails.
  std::vector<std::pair<FileId, std::string>> hosts_;
};

}  // namespace

// Never destroyed: the folders and files a job holds are let go by the
// system when the process ends, without a close for each.
Files& HostFiles() {
  static PosixFiles& host = *new PosixFiles;
  return host;
}

}  // namespace platform
