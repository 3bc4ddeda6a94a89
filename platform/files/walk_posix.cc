// Files found once per job on POSIX: see walk_posix.h.
#include "platform/files/walk_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/chars.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"

namespace platform {

struct WalkPart {
  std::string name;
  bool dos;  // may be matched case-insensitively
};

namespace {

using Part = WalkPart;
// The parts still to walk, the next one last.
using Todo = std::vector<Part>;

// Puts the parts of `path` before those still to walk.
void PushFront(Todo* todo, std::string_view path, bool dos) {
  while (!path.empty()) {
    std::size_t start = path.rfind('/');
    std::string_view part = start == std::string_view::npos ? path : path.substr(start + 1);
    path = start == std::string_view::npos ? std::string_view() : path.substr(0, start);
    if (!part.empty()) todo->push_back(Part{std::string(part), dos});
  }
}

// The path buffers live in calls of their own, out of line: see
// bench/README.md, "Stack depth".

// The target of the link opened as `fd`; 0 or an error code.
[[gnu::noinline]] int ReadLink(int fd, std::string* to) {
  char buf[PATH_MAX];
  ssize_t n = readlinkat(fd, "", buf, sizeof buf);
  if (n < 0) return errno;
  if (n == 0 || n == static_cast<ssize_t>(sizeof buf)) return ENAMETOOLONG;
  to->assign(buf, static_cast<std::size_t>(n));
  return 0;
}

// The folder `host` (an absolute path) opened as a path only in one call
// that refuses every link on the way, or -1: then the caller walks it a
// folder at a time. A system without the call is asked once.
int OpenFolderWithoutLinks(const std::string& host) {
#if defined(SYS_openat2) && defined(RESOLVE_NO_SYMLINKS)
  static bool missing = false;
  if (missing) return -1;
  struct open_how how;
  std::memset(&how, 0, sizeof how);
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  long fd = syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == EINVAL || errno == E2BIG))
    missing = true;
  return fd < 0 ? -1 : static_cast<int>(fd);
#else
  (void)host;
  return -1;
#endif
}

[[gnu::noinline]] int CurrentFolder(std::string* cwd) {
  char buf[PATH_MAX];
  if (getcwd(buf, sizeof buf) == nullptr) return errno;
  *cwd = buf;
  return 0;
}

// The entry of a listed folder that `component` names: itself when there,
// else the first case-insensitive match in byte order; "" when none.
std::string MatchAnyCase(const std::vector<std::string>& names, const std::string& component) {
  std::string best;
  for (const std::string& n : names) {
    if (n == component) return n;
    if (SameIgnoringCase(n, component) && (best.empty() || n < best)) best = n;
  }
  return best;
}

// The name of the file whose temporary file `entry` is, named as the
// program names them ("<name>.<pid>.<n>.tmp"); else `entry` itself.
std::string_view TempStem(std::string_view entry) {
  if (!entry.ends_with(".tmp")) return entry;
  std::size_t n = entry.rfind('.', entry.size() - 5);
  std::size_t pid = n == std::string_view::npos || n == 0 ? n : entry.rfind('.', n - 1);
  if (pid == std::string_view::npos || TempOwner(entry.substr(pid)) == 0) return entry;
  return entry.substr(0, pid);
}

std::string UpperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = UpperChar(c);
  return upper;
}

std::string Joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentOf(const std::string& host) {
  std::size_t slash = host.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : host.substr(0, slash);
}

const char kNoGroups[] = "root's supplementary groups cannot be dropped; not used as root";
const char kNoIds[] =
    "the ids of the account that may write its folder cannot be taken on; not used as root";

}  // namespace

Folder::~Folder() {
  if (fd >= 0) close(fd);
  if (read_fd >= 0) close(read_fd);
}

Found::~Found() {
  if (fd >= 0) close(fd);
}

void Walker::EndJob() {
  found_.clear();
  folders_.clear();
}

Found* Walker::FoundUnderLock(const FoundKey& key) {
  for (auto& [k, f] : found_) {
    if (k == key) return f->lock < 0 ? nullptr : f.get();
  }
  return nullptr;
}

void Walker::LockReleased(int fd) {
  for (auto& [key, f] : found_) {
    if (f->lock == fd) f->lock = -1;
  }
}

int Walker::ReadFd(Folder& folder) {
  if (folder.read_fd < 0)
    folder.read_fd = openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return folder.read_fd;
}

void Walker::Expect(const std::vector<std::string_view>& names) {
  expected_.clear();
  for (std::string_view n : names) expected_.push_back(UpperCase(n));
}

bool Walker::Wants(const Folder& folder, std::string_view name) const {
  auto same = [name](const std::string& w) { return SameIgnoringCase(w, name); };
  return std::any_of(expected_.begin(), expected_.end(), same) ||
         std::any_of(folder.wanted.begin(), folder.wanted.end(), same);
}

bool Walker::List(Folder& folder, std::string_view name) {
  if (folder.listed && Wants(folder, name)) return true;
  if (!Wants(folder, name)) folder.wanted.push_back(UpperCase(name));
  int dir = ReadFd(folder);
  if (dir < 0) return false;
  if (folder.listed && lseek(dir, 0, SEEK_SET) != 0) return false;
  // Read straight into a small block, not through the library's reader:
  // see bench/README.md, "Folder listing". Only the entries that a job may
  // ask for are kept: the folder may hold any number of others.
  alignas(dirent64) char entries[2048];
  folder.names.clear();
  folder.listed = false;
  for (;;) {
    ssize_t got = getdents64(dir, entries, sizeof entries);
    if (got < 0) return false;
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* e = reinterpret_cast<const dirent64*>(entries + at);
      at += e->d_reclen;
      std::string_view entry = e->d_name;
      if (entry != "." && entry != ".." && Wants(folder, TempStem(entry)))
        folder.names.emplace_back(entry);
    }
  }
  folder.listed = true;
  return true;
}

std::shared_ptr<Folder>* Walker::FindFolder(const std::string& host) {
  for (std::shared_ptr<Folder>& f : folders_) {
    if (f != nullptr && f->host == host) return &f;
  }
  return nullptr;
}

std::shared_ptr<Folder>& Walker::FolderSlot(const std::string& host) {
  if (std::shared_ptr<Folder>* known = FindFolder(host)) return *known;
  return folders_.emplace_back();
}

std::shared_ptr<Folder> Walker::Root() {
  std::shared_ptr<Folder>& slot = FolderSlot("/");
  if (slot == nullptr) {
    auto f = std::make_shared<Folder>();
    f->host = std::string(1, '/');
    f->fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (f->fd < 0 || fstat(f->fd, &f->st) != 0) return nullptr;
    slot = f;
  }
  return slot;
}

std::shared_ptr<Folder> Walker::FolderAtOnce(std::vector<WalkPart>* todo) {
  if (todo->size() < 2) return nullptr;
  std::string host;
  for (std::size_t i = todo->size() - 1; i > 0; --i) {
    const std::string& name = (*todo)[i].name;
    if (name == "." || name == "..") return nullptr;
    host += '/';
    host += name;
  }
  std::shared_ptr<Folder> at;
  if (std::shared_ptr<Folder>* known = FindFolder(host)) {
    at = *known;
  } else {
    int fd = OpenFolderWithoutLinks(host);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) {
      close(fd);
      return nullptr;
    }
    at = std::make_shared<Folder>();
    at->host = std::move(host);
    at->fd = fd;
    at->st = st;
    folders_.push_back(at);
  }
  todo->resize(1);
  return at;
}

std::shared_ptr<Folder> Walker::Open(const std::shared_ptr<Folder>& parent, const std::string& name,
                                     int fd, const struct stat& st) {
  std::string host = name == ".." ? ParentOf(parent->host) : Joined(parent->host, name);
  std::shared_ptr<Folder>& slot = FolderSlot(host);
  if (slot != nullptr) {
    if (fd >= 0) close(fd);
    return slot;
  }
  auto f = std::make_shared<Folder>();
  f->host = host;
  f->fd = fd;
  f->st = st;
  slot = f;
  return f;
}

namespace {

// The entry arrived at: `name` in `at`, missing (fd < 0) or there, with
// its status and its descriptor, opened with `open_flags` when `flags` was
// not a path-only open.
int Arrive(Found& f, const std::shared_ptr<Folder>& at, const std::string& name, int fd,
           const struct stat* st, int flags, int open_flags) {
  f.folder = at;
  f.leaf = name;
  f.host = Joined(at->host, name);
  if (fd >= 0) {
    f.exists = true;
    f.st = *st;
    f.fd = fd;
    if (flags != O_PATH) f.fd_flags = open_flags;
  }
  f.ids = IdsIn(*at, f.links);
  return 0;
}

// The link `st` opened as `fd` (closed here) followed: its target goes
// before the parts still to walk, from the root when it is absolute. As
// root, another account's link binds the rest of the way to its ids; the
// links of two accounts are not followed, as neither could do the job
// alone.
int FollowLink(int fd, const struct stat& st, bool root, Found& f, Todo* todo, bool* from_root,
               std::string* why) {
  // The link read is the one just opened, whatever has taken its name since.
  std::string to;
  int rc = ReadLink(fd, &to);
  close(fd);
  if (rc != 0) return rc;
  if (root && st.st_uid != 0 && st.st_uid != RunUid()) {
    if (!f.links.empty() && f.links[0].uid != st.st_uid)
      return *why = f.asked + ": " + kLinkOut, kErrRefused;
    if (f.links.empty()) f.links.push_back(LinkOwner{st.st_uid, st.st_gid});
  }
  *from_root = to[0] == '/';
  PushFront(todo, to, false);
  if (todo->empty()) todo->push_back(Part{".", false});
  return 0;
}

}  // namespace

Found& Walker::Begin(const FoundKey& key, const std::string& start,
                     const std::vector<std::string>& parts) {
  std::unique_ptr<Found>* at_key = nullptr;
  for (auto& [k, f] : found_) {
    if (k == key) at_key = &f;
  }
  if (at_key == nullptr) at_key = &found_.emplace_back(key, nullptr).second;
  std::unique_ptr<Found>& slot = *at_key;
  slot = std::make_unique<Found>();
  Found& f = *slot;
  f.asked = start;
  for (const std::string& part : parts) {
    if (!f.asked.empty() && f.asked.back() != '/') f.asked += '/';
    f.asked += part;
  }
  return f;
}

std::string Walker::Spelled(const Folder& at, const WalkPart& p) const {
  if (p.dos && at.listed && p.name != "." && p.name != ".." && Wants(at, p.name)) {
    std::string m = MatchAnyCase(at.names, p.name);
    if (!m.empty()) return m;
  }
  return p.name;
}

int Walker::LookUp(Folder& at, const WalkPart& p, bool last, int open_flags, const Found& f,
                   std::string* name, int* flags) {
  // Nobody else can put a FIFO or a device in such a folder: the file is
  // opened as it will be used, which is its one look-up. A link, or an
  // entry that open refuses, is then found as a path, as anywhere else.
  *flags = last && open_flags >= 0 && f.links.empty() && OnlyOwnersWrite(at.st)
               ? open_flags | O_NONBLOCK | O_NOCTTY
               : O_PATH;
  auto look_up = [&at, flags](const std::string& entry) {
    int got = openat(at.fd, entry.c_str(), *flags | O_NOFOLLOW | O_CLOEXEC);
    if (got < 0 && errno != ENOENT && *flags != O_PATH) {
      *flags = O_PATH;
      got = openat(at.fd, entry.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    return got;
  };
  int fd = look_up(*name);
  if (fd < 0 && errno == ENOENT && p.dos && !(at.listed && Wants(at, *name)) && List(at, *name)) {
    std::string m = MatchAnyCase(at.names, *name);
    if (!m.empty() && m != *name) {
      *name = m;
      fd = look_up(*name);
    } else {
      errno = ENOENT;
    }
  }
  return fd;
}

int Walker::Find(const FoundKey& key, const std::string& start,
                 const std::vector<std::string>& parts, bool follow_last, int open_flags,
                 Found** found, std::string* why) {
  Found& f = Begin(key, start, parts);
  *found = &f;
  // The starting point: `start`, or the current folder, opened at once
  // when nothing on the way needs a look of its own.
  Todo todo;
  for (auto p = parts.rbegin(); p != parts.rend(); ++p)
    PushFront(&todo, *p, true);  // a part may hold slashes
  if (start.empty()) {
    std::string cwd;
    if (int rc = CurrentFolder(&cwd)) return rc;
    PushFront(&todo, cwd, false);
  } else {
    PushFront(&todo, start, false);
  }
  std::shared_ptr<Folder> at = FolderAtOnce(&todo);
  if (at == nullptr) at = Root();
  if (at == nullptr) return errno != 0 ? errno : EIO;
  bool root = RunUid() == 0;
  if (root && !DropGroups()) return *why = f.asked + ": " + kNoGroups, kErrRefused;
  int hops = 0;
  // A look-up the system refused to another account's ids past its link.
  auto refused = [&f, why](int e) {
    if (f.links.empty() || (e != EACCES && e != EPERM)) return e;
    *why = f.asked + ": " + kLinkOut;
    return static_cast<int>(kErrRefused);
  };
  if (todo.empty()) todo.push_back(Part{".", false});
  while (!todo.empty()) {
    Part p = std::move(todo.back());
    todo.pop_back();
    bool last = todo.empty();
    if (!last && (p.name == "." || p.name.empty())) continue;
    // A folder found before in this job is taken as it was found, but
    // past another account's link that account looks it up again.
    std::string name = Spelled(*at, p);
    if (!last && name != "." && name != ".." && f.links.empty()) {
      std::shared_ptr<Folder>* known = FindFolder(Joined(at->host, name));
      if (known != nullptr) {
        at = *known;
        continue;
      }
    }
    // Looked up, and its folder listed, with the ids of the account that
    // may write the folder, or whose link led here.
    ActAs as(IdsIn(*at, f.links));
    if (!as.ok()) return *why = f.asked + ": " + kNoIds, kErrRefused;
    int flags = O_PATH;
    int fd = LookUp(*at, p, last, open_flags, f, &name, &flags);
    if (fd < 0) {
      int e = errno;
      if (e == ENOENT && last) return Arrive(f, at, name, -1, nullptr, flags, open_flags);
      return refused(e);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
      int e = errno;
      close(fd);
      return e;
    }
    if (S_ISLNK(st.st_mode) && (!last || follow_last)) {
      if (++hops > 40) {
        close(fd);
        return ELOOP;
      }
      bool from_root = false;
      if (int rc = FollowLink(fd, st, root, f, &todo, &from_root, why)) return rc;
      if (from_root) at = Root();
      if (at == nullptr) return EIO;
      continue;
    }
    if (last) return Arrive(f, at, name, fd, &st, flags, open_flags);
    if (!S_ISDIR(st.st_mode)) {
      close(fd);
      return ENOTDIR;
    }
    at = Open(at, name, fd, st);
  }
  return EIO;  // not reached: the last part ends the walk
}

}  // namespace platform
