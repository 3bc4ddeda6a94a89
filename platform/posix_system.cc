// The host system on POSIX: DOS names mapped through DOS_DRIVES, files with
// the DOS read-only rule (owner-write bit clear), durable replacement by
// rename, a buffered console on standard input and output, and removal of
// unfinished temporary files when the program is interrupted.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_buffer.h"
#include "platform/dos_names.h"
#include "platform/interrupt.h"
#include "platform/line_editor.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace platform {
namespace {

DriveMap Drives() {
  const char* drives = std::getenv("DOS_DRIVES");
  return ParseDriveMap(drives == nullptr ? "" : drives);
}

int Map(std::string_view name, std::string* host) { return DosNameToHost(name, Drives(), host); }

int Err() { return errno != 0 ? errno : EIO; }

bool ReadOnly(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

int SyncFolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err();
  int rc = fsync(fd) == 0 ? 0 : Err();
  close(fd);
  // Some file systems cannot sync a folder; the rename itself is done.
  return rc == EINVAL ? 0 : rc;
}

class PosixSystem : public System {
 public:
  int OpenRead(std::string_view name, FileId* file) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    if (int rc = Map(name, &host)) return rc;
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Err();
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      close(fd);
      return EISDIR;
    }
    *file = fd;
    return 0;
  }

  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    if (int rc = Map(name, &host)) return rc;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Err();
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (ReadOnly(st)) return EACCES;
    int fd = open(host.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Err();
    if (fstat(fd, &st) != 0) {
      int rc = Err();
      close(fd);
      return rc;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    *file = fd;
    return 0;
  }

  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    if (int rc = Map(name, &host)) return rc;
    struct stat st;
    bool exists = stat(host.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return EISDIR;
    if (exists && ReadOnly(st)) return EACCES;
    static unsigned counter = 0;
    std::string temp;
    int fd = -1;
    int rc = 0;
    {
      // No interrupt between creating the file and registering it for removal.
      BlockInterrupts blocked;
      for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = host + "." + std::to_string(getpid()) + "." + std::to_string(++counter) + ".tmp";
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
      }
      if (fd < 0) rc = errno == EEXIST ? EEXIST : Err();
      if (fd >= 0) RegisterTemp(temp.c_str());
    }
    if (fd < 0) return rc;
    if (exists) {
      fchmod(fd, st.st_mode & 07777);
      if (fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Not ours to give away: the file keeps our ownership.
      }
    }
    r->temp = temp;
    r->target = host;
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

  int Sync(FileId file) override { return fsync(static_cast<int>(file)) == 0 ? 0 : Err(); }

  int Close(FileId file) override { return close(static_cast<int>(file)) == 0 ? 0 : Err(); }

  int CommitReplacement(const Replacement& r) override {
    console_.Flush();  // what was said shows before the file is touched
    {
      BlockInterrupts blocked;
      if (rename(r.temp.c_str(), r.target.c_str()) != 0) return Err();
      UnregisterTemp(r.temp.c_str());
    }
    return SyncFolderOf(r.target);
  }

  int Delete(std::string_view name) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string host;
    if (int rc = Map(name, &host)) return rc;
    struct stat st;
    if (lstat(host.c_str(), &st) != 0) return Err();
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (ReadOnly(st)) return EACCES;
    return unlink(host.c_str()) == 0 ? 0 : Err();
  }

  void DiscardReplacement(FileId file, const Replacement& r) override {
    if (file != kNoFile) close(static_cast<int>(file));
    BlockInterrupts blocked;
    unlink(r.temp.c_str());
    UnregisterTemp(r.temp.c_str());
  }

  void CutBack(FileId file, std::uint64_t size) override {
    if (ftruncate(static_cast<int>(file), static_cast<off_t>(size)) != 0) {
      // Nothing more can be done for the file.
    }
    close(static_cast<int>(file));
  }

  void ConsoleOut(std::string_view bytes) override { console_.Out(bytes); }
  void ConsoleOutLine(std::string_view bytes) override { console_.OutLine(bytes); }
  void ConsoleFlush() override { console_.Flush(); }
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
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<std::size_t>(n));
    DriveMap drives = Drives();
    for (std::string& root : drives.root) {
      char real[PATH_MAX];
      if (!root.empty() && realpath(root.c_str(), real) != nullptr) root = real;
    }
    return HostPathToDos(path, drives);
  }

  void* ReserveBlock(std::size_t bytes) override { return std::malloc(bytes); }
  void ReleaseBlock(void* block) override { std::free(block); }

 private:
  // Hands the bytes to standard output.
  static void WriteOut(const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
      ssize_t n = write(1, bytes + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }

  // Reads standard input; a read error ends the input like its end. A
  // terminal has no end of input: its end-of-file key gives an empty read,
  // which is ignored, and one that has gone away ends the program.
  static std::size_t ReadIn(char* buf, std::size_t cap) {
    for (;;) {
      ssize_t n = read(0, buf, cap);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) return static_cast<std::size_t>(n);
      if (TerminalGone()) EndAsHangUp();
      if (n == 0 && TerminalThere()) continue;
      return 0;
    }
  }

  ConsoleBuffer console_{WriteOut, ReadIn};
};

}  // namespace

System& HostSystem() {
  static PosixSystem host;
  return host;
}

bool IsNotFound(int error) { return error == ENOENT || error == ENOTDIR || error == kErrNoDrive; }

}  // namespace platform
