// The system-call tracer of syscall_trace.h: ptrace with
// PTRACE_GET_SYSCALL_INFO, which gives each call's number and arguments the
// same way on every architecture.
#include "tests/syscall_trace.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>

namespace orvtest {
namespace {

// What a call does with the file it names, in a word (LookUps), and where
// its folder descriptor and path are among its arguments; -1 as the folder:
// the working folder.
struct PathArgs {
  long nr;
  const char* word;
  int dir;
  int path;
  int dir2 = -1;  // a second pair, for renames and links
  int path2 = -1;
};

constexpr int kCwd = -1;

const PathArgs kPathCalls[] = {
    {SYS_openat, "open", 0, 1},
    {SYS_openat2, "open", 0, 1},
    {SYS_newfstatat, "stat", 0, 1},
    {SYS_statx, "stat", 0, 1},
    {SYS_faccessat, "access", 0, 1},
    {SYS_faccessat2, "access", 0, 1},
    {SYS_readlinkat, "other", 0, 1},
    {SYS_unlinkat, "unlink", 0, 1},
    {SYS_mkdirat, "other", 0, 1},
    {SYS_mknodat, "other", 0, 1},
    {SYS_fchmodat, "other", 0, 1},
    {SYS_fchownat, "other", 0, 1},
    {SYS_utimensat, "other", 0, 1},
    {SYS_renameat2, "rename", 0, 1, 2, 3},
    {SYS_linkat, "other", 0, 1, 2, 3},
    {SYS_symlinkat, "other", 1, 2},
    {SYS_chdir, "other", kCwd, 0},
    {SYS_truncate, "other", kCwd, 0},
    {SYS_getxattr, "other", kCwd, 0},
    {SYS_lgetxattr, "other", kCwd, 0},
    {SYS_setxattr, "other", kCwd, 0},
    {SYS_lsetxattr, "other", kCwd, 0},
    {SYS_listxattr, "other", kCwd, 0},
    {SYS_llistxattr, "other", kCwd, 0},
    {SYS_removexattr, "other", kCwd, 0},
    {SYS_statfs, "other", kCwd, 0},
#ifdef SYS_renameat  // not on every architecture, nor the calls below
    {SYS_renameat, "rename", 0, 1, 2, 3},
#endif
#ifdef SYS_open
    {SYS_open, "open", kCwd, 0},
    {SYS_creat, "open", kCwd, 0},
    {SYS_stat, "stat", kCwd, 0},
    {SYS_lstat, "stat", kCwd, 0},
    {SYS_access, "access", kCwd, 0},
    {SYS_readlink, "other", kCwd, 0},
    {SYS_unlink, "unlink", kCwd, 0},
    {SYS_mkdir, "other", kCwd, 0},
    {SYS_rmdir, "other", kCwd, 0},
    {SYS_chmod, "other", kCwd, 0},
    {SYS_chown, "other", kCwd, 0},
    {SYS_lchown, "other", kCwd, 0},
    {SYS_rename, "rename", kCwd, 0, kCwd, 1},
    {SYS_link, "other", kCwd, 0, kCwd, 1},
    {SYS_symlink, "other", kCwd, 1},
#endif
};

const PathArgs* PathCall(long nr) {
  for (const PathArgs& p : kPathCalls) {
    if (p.nr == nr) return &p;
  }
  return nullptr;
}

// A string of the traced process, or false for a null or unreadable one.
bool ReadString(pid_t pid, std::uint64_t at, std::string* s) {
  s->clear();
  if (at == 0) return false;
  for (int words = 0; words < 1024; ++words) {
    errno = 0;
    long word = ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(at), nullptr);
    if (errno != 0) return false;
    const char* bytes = reinterpret_cast<const char*>(&word);
    for (std::size_t i = 0; i < sizeof word; ++i) {
      if (bytes[i] == '\0') return true;
      s->push_back(bytes[i]);
    }
    at += sizeof word;
  }
  return false;
}

// Joins `name` to `folder` and drops "." parts and doubled slashes; ".." is
// kept as it stands.
std::string Whole(const std::string& folder, const std::string& name) {
  std::string joined = !name.empty() && name[0] == '/' ? name : folder + "/" + name;
  std::string out;
  std::size_t at = 0;
  while (at <= joined.size()) {
    std::size_t end = joined.find('/', at);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(at, end - at);
    if (!part.empty() && part != ".") out += "/" + part;
    at = end + 1;
  }
  return out.empty() ? "/" : out;
}

class Tracer {
 public:
  Tracer(pid_t pid, std::string cwd) : pid_(pid), cwd_(std::move(cwd)) {}

  void Entry(const __ptrace_syscall_info& info) {
    nr_ = static_cast<long>(info.entry.nr);
    for (int i = 0; i < 6; ++i) args_[i] = info.entry.args[i];
    pending_.clear();
    const PathArgs* p = PathCall(nr_);
    if (p == nullptr) return;
    Note(p->word, p->dir, p->path);
    if (p->path2 >= 0) Note(p->word, p->dir2, p->path2);
  }

  void Exit(const __ptrace_syscall_info& info, Trace* t) {
    long ret = static_cast<long>(info.exit.rval);
    for (NamedCall& c : pending_) {
      c.ret = ret;
      t->named.push_back(c);
    }
    if (ret < 0) return;
    int fd = static_cast<int>(static_cast<std::int64_t>(args_[0]));
    if ((nr_ == SYS_openat || nr_ == SYS_openat2) && !pending_.empty()) {
      fds_[static_cast<int>(ret)] = pending_[0].path;
    } else if (nr_ == SYS_dup || nr_ == SYS_dup3 ||
               (nr_ == SYS_fcntl && (args_[1] == F_DUPFD || args_[1] == F_DUPFD_CLOEXEC))) {
      fds_[static_cast<int>(ret)] = Folder(fd);
    } else if (nr_ == SYS_close) {
      fds_.erase(fd);
    } else if (nr_ == SYS_getdents64 && ret == 0) {
      t->listings.push_back(Folder(fd));
    } else if (nr_ == SYS_chdir && !pending_.empty()) {
      cwd_ = pending_[0].path;
    }
  }

 private:
  std::string Folder(int fd) const {
    if (fd == AT_FDCWD) return cwd_;
    auto it = fds_.find(fd);
    return it == fds_.end() ? "<fd " + std::to_string(fd) + ">" : it->second;
  }

  // Records the path in argument `path`, relative to the folder descriptor
  // in argument `dir`; an empty path (AT_EMPTY_PATH) names no file.
  void Note(const char* word, int dir, int path) {
    NamedCall c;
    c.nr = nr_;
    c.word = word;
    if (!ReadString(pid_, args_[path], &c.name) || c.name.empty()) return;
    int dir_fd = dir == kCwd ? AT_FDCWD : static_cast<int>(static_cast<std::int64_t>(args_[dir]));
    c.relative = dir_fd != AT_FDCWD && c.name[0] != '/';
    c.path = Whole(Folder(dir_fd), c.name);
    // The process's own descriptors by their /proc names.
    const std::string own = "/proc/self/fd/";
    if (c.path.compare(0, own.size(), own) == 0) {
      std::size_t end = c.path.find('/', own.size());
      int fd = std::atoi(c.path.substr(own.size(), end - own.size()).c_str());
      c.by_fd = end == std::string::npos;
      c.path = Folder(fd) + (c.by_fd ? "" : c.path.substr(end));
    }
    pending_.push_back(c);
  }

  pid_t pid_;
  std::string cwd_;
  std::map<int, std::string> fds_;
  long nr_ = -1;
  std::uint64_t args_[6] = {};
  std::vector<NamedCall> pending_;
};

// What was written to `fd` from its start, which then closes it.
std::string ReadWhole(int fd) {
  std::string all;
  if (fd < 0) return all;
  char buf[4096];
  ssize_t n;
  for (off_t at = 0; (n = pread(fd, buf, sizeof buf, at)) > 0; at += n)
    all.append(buf, static_cast<std::size_t>(n));
  close(fd);
  return all;
}

}  // namespace

Trace TraceProgram(const GameTree& tree, const std::vector<std::string>& args,
                   const std::function<void(long nr)>& at_entry,
                   const std::function<void(pid_t, const NamedCall&)>& on_call) {
  Trace t;
  // Standard error goes to a file of its own, read once the program has
  // ended.
  int err = memfd_create("stderr", MFD_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err >= 0 ? err : null, 2);
    // LeakSanitizer, in a sanitized build, stops a traced program at its
    // exit with an error of its own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string options = asan == nullptr ? "" : std::string(asan) + ":";
    setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(125);
    raise(SIGSTOP);
    tree.ExecProgram(args);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return t;
  long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return t;
  }
  t.traced = true;
  Tracer tracer(pid, tree.root());
  bool execed = false;
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(deliver)) != 0) break;
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid) break;
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      t.ok = WIFEXITED(status);
      t.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      t.err = ReadWhole(err);
      return t;
    }
    if (!WIFSTOPPED(status)) continue;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8))) {
      execed = true;
      continue;
    }
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      deliver = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0)
      continue;
    if (!execed) continue;
    if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
      tracer.Entry(info);
      if (at_entry) at_entry(static_cast<long>(info.entry.nr));
    }
    if (info.op == PTRACE_SYSCALL_INFO_EXIT) {
      std::size_t before = t.named.size();
      tracer.Exit(info, &t);
      for (std::size_t i = before; on_call && i < t.named.size(); ++i) on_call(pid, t.named[i]);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  t.err = ReadWhole(err);
  return t;
}

std::string LookUps(const Trace& t, const std::string& path) {
  std::string words;
  for (const NamedCall& c : t.named) {
    if (c.path != path || c.by_fd) continue;
    if (!words.empty()) words += " ";
    words += c.word;
  }
  return words;
}

}  // namespace orvtest
