// The host's process on POSIX: the program's own path in DOS form and the
// orvelt folder it gives, typed folders by their DOS names through
// DOS_DRIVES, lines on standard error, the check that root may trust its
// own file, and the one large block.
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/chars.h"
#include "platform/files/dos_names_posix.h"
#include "platform/files/host_posix.h"
#include "platform/files/walk_posix.h"
#include "platform/process/process.h"

namespace platform {
namespace {

// The folder where the package installs the program.
#ifndef ORVECFG_INSTALLED_BINDIR
#define ORVECFG_INSTALLED_BINDIR ""
#endif

// The program's host path as the operator means it (StartedProgramPath):
// the path it was started by, when that leads to the file /proc shows
// running (any path, where /proc is missing), else the current folder.
// The program started in its own real folder is in another folder when that
// folder's file of its name is not the running one: one status each, and
// nothing in its own folder named. Any other folder is compared by its real
// path.
std::string HostProgramPath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string self = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  struct stat self_st;
  bool self_known = !self.empty() && stat("/proc/self/exe", &self_st) == 0;
  auto is_running = [&](const std::string& p) {
    struct stat st;
    return !self_known || p == self ||
           (stat(p.c_str(), &st) == 0 && st.st_dev == self_st.st_dev &&
            st.st_ino == self_st.st_ino);
  };
  std::string folder_real;  // of the one folder ever asked about
  bool own = false;         // that folder is the running file's own
  auto same_folder = [&](const std::string& folder, const std::string& other) {
    if (folder_real.empty()) {
      own = self_known && self.compare(0, self.rfind('/'), folder) == 0 &&
            self.rfind('/') == folder.size();
      folder_real = own ? folder : RealPath(folder);
    }
    if (!own) return RealPath(other) == folder_real;
    // A hard link of the running file under its name counts as the same.
    struct stat st;
    std::string file = other + self.substr(self.rfind('/'));
    return stat(file.c_str(), &st) == 0 && st.st_dev == self_st.st_dev &&
           st.st_ino == self_st.st_ino;
  };
  const char* path_env = std::getenv("PATH");
  return StartedProgramPath(StartPath(), CurrentFolder(), path_env == nullptr ? "" : path_env,
                            ORVECFG_INSTALLED_BINDIR, is_running, same_folder);
}

// The drives DOS_DRIVES maps now.
DriveMap DrivesNow() {
  const char* entries = std::getenv("DOS_DRIVES");
  return ParseDriveMap(entries == nullptr ? "" : entries);
}

class PosixProcess : public Process {
 public:
  std::string ProgramPath() override {
    const char* entries = std::getenv("DOS_DRIVES");
    std::vector<std::string> problems;
    DriveMap drives = ParseDriveMap(entries == nullptr ? "" : entries, &problems);
    std::string path = HostProgramPath();
    if (path.empty()) {
      for (const std::string& line : problems) ReportOnStderr(line);
      return "";
    }
    std::size_t slash = path.rfind('/');
    std::string folder = path.substr(0, slash == 0 ? 1 : slash);
    OnDrives on = PlaceOnDrives(folder, drives, RealPath);
    if (entries != nullptr && *entries != '\0' && !on.held) {
      problems.push_back("DOS_DRIVES: no drive holds the orvelt folder \"" + folder +
                         "\", so its names stay host paths");
    }
    for (const std::string& line : problems) ReportOnStderr(line);
    path = (on.host == "/" ? "" : on.host) + path.substr(slash);
    own_folders = OwnFolders(path, on.drives);
    return HostPathToDos(path, on.drives);
  }

  std::string DosFolderName(std::string_view typed) override {
    return TypedFolderToDos(typed, DrivesNow(), CurrentFolder(), own_folders, RealPath);
  }

  bool DrivesMapped() override {
    for (const std::string& root : DrivesNow().root) {
      if (!root.empty()) return true;
    }
    return false;
  }

  bool DriveHolds(std::string_view dos_name) override {
    if (dos_name.size() < 2 || dos_name[1] != ':') return false;
    char letter = UpperChar(dos_name[0]);
    return letter >= 'A' && letter <= 'Z' && !DrivesNow().root[letter - 'A'].empty();
  }

  void Tell(std::string_view line) override { ReportOnStderr(std::string(line)); }

  // The running file as /proc shows it, and each folder from / down to it:
  // another account that may write one of them could have put its own
  // program there, which root would run.
  bool TrustedAsRoot() override {
    if (geteuid() != 0) return true;
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string self = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : HostProgramPath();
    if (self.empty() || self[0] != '/') {
      ReportOnStderr("the program's own file cannot be found; not run as root");
      return false;
    }
    // Each part is looked up in the folder before it, found as a path only.
    int fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (std::size_t end = 0;;) {
      std::string at = end == 0 ? std::string(1, '/') : self.substr(0, end);
      bool folder = end != self.size();
      struct stat st;
      if (fd < 0 || fstat(fd, &st) != 0) {
        ReportOnStderr(at + ": " + std::strerror(errno) + "; not run as root");
        if (fd >= 0) close(fd);
        return false;
      }
      std::string who = OtherWriter(FdPath(fd), at, st, folder);
      if (!who.empty()) {
        ReportOnStderr(at + ": " + who + " may write " + (folder ? "in it" : "it") +
                       "; a program another account may change is not run as root (run " +
                       ORVECFG_INSTALLED_BINDIR + "/orvecfg by its name in the orvelt folder)");
        close(fd);
        return false;
      }
      if (!folder) {
        close(fd);
        return true;
      }
      std::size_t next = self.find('/', end + 1);
      if (next == std::string::npos) next = self.size();
      std::string part = self.substr(end + 1, next - end - 1);
      int in = openat(fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
      close(fd);
      fd = in;
      end = next;
    }
  }

  // A block mapped straight from the system; a released one is kept for
  // the next reservation of its size: see bench/README.md, "The kept block".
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

 private:
  struct Block {
    void* start;
    std::size_t bytes;
    bool used;
  };
  std::vector<Block> blocks_;  // every block mapped, reserved or kept
};

}  // namespace

Process& HostProcess() {
  static PosixProcess host;
  return host;
}

}  // namespace platform
