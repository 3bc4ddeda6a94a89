// The host system on POSIX: DOS names mapped through DOS_DRIVES, regular
// files only, with the DOS read-only rule (owner-write bit clear) on top of
// the system's own permissions, durable replacement by rename that keeps the
// old file's owner, group, mode and extended attributes (ACLs among them) and
// replaces the file at the end of a chain of links, a buffered console on
// standard input and output, and removal of unfinished temporary files when
// the program is interrupted or was killed.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console_buffer.h"
#include "platform/dos_names_posix.h"
#include "platform/host_system.h"
#include "platform/interrupt.h"
#include "platform/line_editor.h"
#include "platform/replacement_posix.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace platform {
namespace {

DriveMap Drives() {
  const char* drives = std::getenv("DOS_DRIVES");
  return ParseDriveMap(drives == nullptr ? "" : drives);
}

// The folders that hold the program, once ProgramPath has found them.
std::vector<OwnFolder> own_folders;

// `last`, when given, gets the lstat of the file when it exists as named.
int Map(std::string_view name, std::string* host, struct stat* last = nullptr) {
  return DosNameToHost(name, Drives(), host, own_folders, last);
}

// One line on standard error, for the operator and never for the console.
void Tell(const std::string& line) {
  std::string out = "orvecfg: " + line + "\n";
  std::size_t done = 0;
  while (done < out.size()) {
    ssize_t n = write(2, out.data() + done, out.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// `path` with its links, dots and doubled slashes resolved; `path` itself
// when that fails. The result comes from the heap: a path buffer on the stack
// would push every call below it a page further down.
std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// The program's own host path: /proc's link to it, or the path it was
// started by; "" when neither is known.
std::string HostProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string link = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  std::string cwd;  // needed only without the link
  if (link.empty() && getcwd(buf, sizeof buf) != nullptr) cwd = buf;
  const char* path_env = std::getenv("PATH");
  std::string path = ResolveProgramPath(link, StartPath(), cwd, path_env == nullptr ? "" : path_env,
                                        [](const std::string& p) { return access(p.c_str(), X_OK) == 0; });
  if (link.empty() && !path.empty()) path = RealPath(path);
  return path;
}

int Err() { return errno != 0 ? errno : EIO; }

// Whether `path` lies in the folder `*root` (written with or without slashes
// at its end); if so *root loses those slashes.
bool BeginsWithFolder(const std::string& path, std::string* root) {
  std::size_t n = root->size();
  while (n > 1 && (*root)[n - 1] == '/') --n;
  if (path.compare(0, n, *root, 0, n) != 0) return false;
  if (n > 1 && (path.size() <= n || path[n] != '/')) return false;
  root->resize(n);
  return true;
}

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

int SyncFolderOf(const std::string& path) {
  std::string folder = FolderOf(path);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err();
  int rc = fsync(fd) == 0 ? 0 : Err();
  close(fd);
  // Some file systems cannot sync a folder; the rename itself is done.
  return rc == EINVAL ? 0 : rc;
}

// May the program's user write this existing file: the system's access check
// with the effective ids (links followed), then the DOS read-only rule. The
// folder's permission does not enter into it.
int MayWrite(const std::string& path, const struct stat& st) {
  if (ReadOnly(st)) return EACCES;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : Err();
}

// Opens an existing regular file. Anything else (a FIFO, socket, device or
// folder, or a link to one) fails with `not_regular` and is never opened by
// choice; the open does not block in case one took the file's place
// meanwhile. A file opened for writing obeys the read-only rule. A `named`
// lstat that found a regular file (no link) stands for the stat. The
// descriptor keeps its non-blocking flag, which regular files ignore; on a
// file system that does not, the first read or write that it refuses
// switches it off (Blocking).
int OpenRegular(const std::string& path, int flags, int not_regular, int* fd, struct stat* st,
                const struct stat* named = nullptr) {
  if (named != nullptr && S_ISREG(named->st_mode)) {
    *st = *named;
  } else if (stat(path.c_str(), st) != 0) {
    return Err();
  }
  if (!S_ISREG(st->st_mode)) return not_regular;
  if ((flags & O_ACCMODE) != O_RDONLY && ReadOnly(*st)) return EACCES;
  int f = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f < 0) return errno == ENXIO ? not_regular : Err();
  int rc = 0;
  if (fstat(f, st) != 0) {
    rc = Err();
  } else if (!S_ISREG(st->st_mode)) {
    rc = not_regular;
  }
  if (rc != 0) {
    close(f);
    return rc;
  }
  *fd = f;
  return 0;
}

// A descriptor opened not to block (a lock's) that a file system holds to
// it: switched to blocking, so the read can wait as reads of files do.
bool Blocking(int fd) {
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

int StampPath(const std::string& host, FileStamp* stamp) {
  *stamp = FileStamp{};
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return IsNotFound(errno) ? 0 : Err();
  *stamp = StampOf(st);
  return 0;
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
  return fcntl(fd, kSetLock, &fl) == 0 ? 0 : Err();
}

bool Busy(int rc) { return rc == EAGAIN || rc == EACCES; }

void Nap() {
  struct timespec ten_ms = {0, 10 * 1000 * 1000};
  nanosleep(&ten_ms, nullptr);
}

class PosixSystem : public HostSystemBase {
 public:
  int OpenRead(std::string_view name, FileId* file) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    struct stat named;
    if (int rc = Map(name, &host, &named)) return rc;
    // What is no regular file reads as missing.
    int fd = -1;
    struct stat st;
    if (int rc = OpenRegular(host, O_RDONLY, ENOENT, &fd, &st, &named)) return rc;
    *file = fd;
    return 0;
  }

  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    struct stat named;
    if (int rc = Map(name, &host, &named)) return rc;
    struct stat st;
    int fd = -1;
    if (int rc = OpenRegular(host, O_WRONLY | O_APPEND, EACCES, &fd, &st, &named)) return rc;
    *size = static_cast<std::uint64_t>(st.st_size);
    *file = fd;
    return 0;
  }

  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string named, host;
    struct stat st;
    if (int rc = Map(name, &named, &st)) return rc;
    // A link stays a link: the file at the end of the chain is replaced.
    // The end of the chain is no link, so what its lstat found is the file.
    bool exists = S_ISREG(st.st_mode);
    if (exists) {
      host = named;
    } else if (int rc = FollowLinks(named, &host, &exists, &st)) {
      return rc;
    }
    if (!exists && errno != ENOENT) return Err();
    if (exists) {
      if (!S_ISREG(st.st_mode)) return EACCES;
      if (int rc = MayWrite(host, st)) return rc;
    }
    RemoveStaleTemps(host);
    std::string temp;
    int fd = -1;
    // A file that replaces another is made open to this user alone: whoever
    // opened it before it has the old file's owner, group and mode could
    // keep writing to it once it has taken the old one's place.
    mode_t made = exists ? 0600 : 0666;
    auto create = [&fd, made](const std::string& temp_name) {
      fd = open(temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, made);
      return fd >= 0 ? 0 : Err();
    };
    if (int rc = CreateTempBeside(host, static_cast<unsigned long>(getpid()), EEXIST, create, &temp)) return rc;
    r->temp = temp;
    r->target = host;
    if (exists) {
      if (int keep = KeepAttributes(fd, host, st)) {
        DiscardReplacement(fd, *r);
        return keep;
      }
    }
    *file = fd;
    return 0;
  }

  int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    console_.FlushInPlace();  // bytes shown from where they lie, maybe `buf`, go first
    for (;;) {
      ssize_t n = read(static_cast<int>(file), buf, cap);
      if (n >= 0) {
        *got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno == EAGAIN && Blocking(static_cast<int>(file))) continue;
      if (errno != EINTR) return Err();
    }
  }

  int Write(FileId file, const char* buf, std::size_t n) override {
    while (n > 0) {
      ssize_t put = write(static_cast<int>(file), buf, n);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return Err();
      if (put == 0) return kErrShortWrite;
      buf += put;
      n -= static_cast<std::size_t>(put);
    }
    return 0;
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
      if (put < 0 && (errno == EINTR || (errno == EAGAIN && Blocking(fd)))) continue;
      if (put < 0) return Err();
      if (put == 0) return kErrShortWrite;
      off_t after = lseek(fd, 0, SEEK_CUR);
      if (after < 0) {
        *start = kScattered;  // not known where they went: none is taken back
      } else {
        std::uint64_t landed = static_cast<std::uint64_t>(after) - static_cast<std::uint64_t>(put);
        if (first) *start = landed;
        if (!first && landed != *end) *start = kScattered;
        *end = static_cast<std::uint64_t>(after);
      }
      first = false;
      buf += put;
      n -= static_cast<std::size_t>(put);
    }
    return 0;
  }

  int Sync(FileId file) override { return fsync(static_cast<int>(file)) == 0 ? 0 : Err(); }

  int Close(FileId file) override {
    console_.FlushInPlace();  // bytes shown from a file's buffer go before it is let go
    return close(static_cast<int>(file)) == 0 ? 0 : Err();
  }

  int CommitReplacement(const Replacement& r) override {
    console_.Flush();  // what was said shows before the file is touched
    // An interrupt between the rename and the unregistering removes a name
    // that is gone: the file is in place.
    if (rename(r.temp.c_str(), r.target.c_str()) != 0) return Err();
    UnregisterTemp(r.temp.c_str());
    return 0;
  }

  int SyncFolder(const Replacement& r) override { return SyncFolderOf(r.target); }

  int Delete(std::string_view name) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    if (int rc = Map(name, &host)) return rc;
    // The rules look at the file a link leads to; the link itself goes.
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Err();
    if (!S_ISREG(st.st_mode)) return EACCES;
    if (int rc = MayWrite(host, st)) return rc;
    return unlink(host.c_str()) == 0 ? 0 : Err();
  }

  void DiscardReplacement(FileId file, const Replacement& r) override {
    if (file != kNoFile) close(static_cast<int>(file));
    unlink(r.temp.c_str());
    UnregisterTemp(r.temp.c_str());
  }

  void CutBack(FileId file, std::uint64_t start, std::uint64_t end) override {
    int fd = static_cast<int>(file);
    struct stat st;
    if (start < end && fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) == end &&
        ftruncate(fd, static_cast<off_t>(start)) != 0) {
      // Nothing more can be done for the file.
    }
    close(fd);
  }

  int LockFile(std::string_view name, int wait_ms, FileId* lock, FileStamp* stamp) override {
    console_.Flush();  // what was said shows before the program waits for a file
    *lock = kNoFile;
    *stamp = FileStamp{};
    std::string host;
    struct stat named;
    if (int rc = Map(name, &host, &named)) return IsNotFound(rc) ? 0 : rc;
    int naps = wait_ms / 10;
    // A holder that replaced the file took the name away from the file it
    // had locked; the lock is then taken again on the new one.
    for (int tries = 0; tries < 100; ++tries) {
      // Only a regular file this user may write is opened (never a device or
      // a FIFO); anything else is not locked, and the caller's own open
      // reports it.
      int fd = -1;
      struct stat st;
      // Only the first try may stand on the lstat of the name.
      if (int rc = OpenRegular(host, O_RDWR, EACCES, &fd, &st, tries == 0 ? &named : nullptr)) {
        if (IsNotFound(rc) || rc == EACCES || rc == EPERM || rc == EROFS || rc == EISDIR || rc == ETXTBSY ||
            rc == ELOOP || rc == ENXIO) {
          return StampPath(host, stamp);
        }
        return rc;
      }
      if (MayWrite(host, st) != 0) {
        close(fd);
        return StampPath(host, stamp);
      }
      int rc = TryLock(fd);
      while (Busy(rc) && naps > 0) {
        Nap();
        --naps;
        rc = TryLock(fd);
      }
      if (rc != 0) {
        close(fd);
        if (Busy(rc)) return kErrLocked;
        return StampPath(host, stamp);  // a file system without locks
      }
      struct stat now;
      if (fstat(fd, &st) == 0 && stat(host.c_str(), &now) == 0 && now.st_dev == st.st_dev &&
          now.st_ino == st.st_ino) {
        *stamp = StampOf(st);
        *lock = fd;
        return 0;
      }
      close(fd);
    }
    return kErrLocked;
  }

  void UnlockFile(FileId lock) override {
    if (lock != kNoFile) close(static_cast<int>(lock));
  }

  int StampFile(std::string_view name, FileStamp* stamp) override {
    *stamp = FileStamp{};
    std::string host;
    struct stat named;
    if (int rc = Map(name, &host, &named)) return IsNotFound(rc) ? 0 : rc;
    // A regular file found as named is no link: its lstat is its stat.
    if (S_ISREG(named.st_mode)) {
      *stamp = StampOf(named);
      return 0;
    }
    return StampPath(host, stamp);
  }

  void ConsoleOut(std::string_view bytes) override { console_.Out(bytes); }
  void ConsoleOutInPlace(std::string_view bytes) override { console_.OutInPlace(bytes); }
  void ConsoleOutManyInPlace(const std::string_view* texts, std::size_t count) override {
    for (std::size_t k = 0; k < count; ++k) console_.OutInPlace(texts[k]);
  }
  void ConsoleOutLine(std::string_view bytes) override { console_.OutLine(bytes); }
  void ConsoleFlush() override { console_.Flush(); }
  bool ConsoleInputEnded() override { return console_.InputEnded(); }

  // A block straight from the system: its pages are touched only as it
  // fills, and the heap's small allocations don't land past its end. A
  // released block is kept for the next reservation of its size rather than
  // given back: giving back a mapping makes the system flush the processor's
  // address translations (up to 0.17 ms at the end of a run here), and the
  // end of the process gives it back anyway.
  void* ReserveBlock(std::size_t bytes) override {
    for (Block& b : blocks_) {
      if (!b.used && b.bytes == bytes) {
        b.used = true;
        return b.start;
      }
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    blocks_.push_back(Block{block, bytes, true});
    return block;
  }
  void ReleaseBlock(void* block) override {
    for (Block& b : blocks_) {
      if (b.start == block) b.used = false;
    }
  }

  bool ConsoleIn(std::string* line) override {
    // At a terminal on both sides the line editor shows the prompt that is
    // still in the console block and reads the line.
    static const bool editing = LineEditorWanted();
    if (!editing) return console_.In(line);
    ReadEditedLine(console_.TakePrompt(), ConsoleBuffer::kMaxLine, line);
    return true;
  }

  bool ConsoleTakesUtf8() override {
    if (!isatty(1)) return false;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(name);
      if (value != nullptr && *value != '\0') return LocaleIsUtf8(value);
    }
    return false;
  }

  std::string ProgramPath() override {
    const char* entries = std::getenv("DOS_DRIVES");
    std::vector<std::string> problems;
    DriveMap drives = ParseDriveMap(entries == nullptr ? "" : entries, &problems);
    std::string path = HostProgramPath();
    for (std::string& root : drives.root) {
      // The program's path has no links, dots or doubled slashes: a root it
      // begins with has none either, and needs no asking.
      if (!root.empty() && !BeginsWithFolder(path, &root)) root = RealPath(root);
    }
    if (!path.empty() && entries != nullptr && *entries != '\0' && !OnSomeDrive(path, drives)) {
      std::size_t slash = path.rfind('/');
      problems.push_back("DOS_DRIVES: no drive holds the program's folder \"" +
                         path.substr(0, slash == 0 ? 1 : slash) + "\", so its names stay host paths");
    }
    for (const std::string& line : problems) Tell(line);
    own_folders = OwnFolders(path, drives);
    return path.empty() ? "" : HostPathToDos(path, drives);
  }

 private:
  // Waits, asleep, until standard input or output (`fd`) is ready for
  // `events`: one left non-blocking refuses a transfer that would wait.
  static void Await(int fd, short events) {
    struct pollfd p = {fd, events, 0};
    poll(&p, 1, -1);
  }

  // Hands the bytes to standard output.
  static void WriteOut(const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = write(1, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) {
        Await(1, POLLOUT);
        continue;
      }
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  // Hands the pieces to standard output in as few calls as the system
  // takes, in their order.
  static void WriteOutMany(const ConsoleBuffer::Piece* pieces, std::size_t count) {
    constexpr std::size_t kMost = 512;
    struct iovec iov[kMost];
    while (count > 0) {
      std::size_t held = count < kMost ? count : kMost;  // iov[0, held) still to go
      std::size_t left = 0;                               // their bytes
      for (std::size_t k = 0; k < held; ++k) {
        iov[k] = {const_cast<char*>(pieces[k].bytes), pieces[k].size};
        left += pieces[k].size;
      }
      pieces += held;
      count -= held;
      struct iovec* at = iov;
      while (left > 0) {
        ssize_t n = writev(1, at, static_cast<int>(held));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
          Await(1, POLLOUT);
          continue;
        }
        if (n <= 0) return;  // a console never fails: what can't go is dropped
        auto done = static_cast<std::size_t>(n);
        left -= done;
        if (left == 0) break;
        for (; done >= at->iov_len; ++at, --held) done -= at->iov_len;
        at->iov_base = static_cast<char*>(at->iov_base) + done;
        at->iov_len -= done;
      }
    }
  }

  // Reads standard input; a read error ends the input like its end. A
  // terminal has no end of input: an empty read (its end-of-file key, or a
  // mode with no least count of keys, min 0) is ignored, and one that has
  // gone away ends the program. After an empty or a refused read the next
  // waits, asleep, until there is something to read.
  static std::size_t ReadIn(char* buf, std::size_t cap) {
    for (;;) {
      ssize_t n = read(0, buf, cap);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) return static_cast<std::size_t>(n);
      bool refused = n < 0 && errno == EAGAIN;
      if (TerminalGone()) EndAsHangUp();
      if (refused || (n == 0 && TerminalThere())) {
        Await(0, POLLIN);
        continue;
      }
      return 0;
    }
  }

  ConsoleBuffer console_{WriteOut, ReadIn, WriteOutMany};
  struct Block {
    void* start;
    std::size_t bytes;
    bool used;
  };
  std::vector<Block> blocks_;  // every block mapped, reserved or kept
};

}  // namespace

System& HostSystem() {
  static PosixSystem host;
  return host;
}

bool IsNotFound(int error) {
  return error == ENOENT || error == ENOTDIR || error == kErrNoDrive || error == kErrNameTooLong;
}

}  // namespace platform
