// The host system on Windows, where DOS names are native: files opened by
// their names as given (drive letters, backslashes and the system's own
// case-insensitivity), the system's read-only attribute, durable replacement
// by MoveFileEx, and a console of raw bytes on the standard handles.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console_buffer.h"
#include "platform/interrupt.h"
#include "platform/system.h"

namespace platform {
namespace {

// The system's error number of the call that just failed; never 0.
int Err() {
  DWORD e = GetLastError();
  return e != 0 ? static_cast<int>(e) : ERROR_GEN_FAILURE;
}

// The attributes of `name`, or INVALID_FILE_ATTRIBUTES with the reason in
// *rc. A folder or a read-only file fails with access denied when `for_write`.
DWORD Attributes(const std::string& name, bool for_write, int* rc) {
  DWORD attr = GetFileAttributesA(name.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    *rc = Err();
    return attr;
  }
  *rc = 0;
  if (for_write && (attr & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    *rc = ERROR_ACCESS_DENIED;
  }
  return attr;
}

bool Missing(int rc) { return rc == ERROR_FILE_NOT_FOUND; }

class WinSystem : public System {
 public:
  int OpenRead(std::string_view name, FileId* file) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string path(name);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Err();
    *file = Keep(h);
    return 0;
  }

  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string path(name);
    int rc = 0;
    Attributes(path, true, &rc);
    if (rc != 0) return rc;
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Err();
    LARGE_INTEGER end;
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(h, zero, &end, FILE_END)) {
      rc = Err();
      CloseHandle(h);
      return rc;
    }
    *size = static_cast<std::uint64_t>(end.QuadPart);
    *file = Keep(h);
    return 0;
  }

  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string target(name);
    int rc = 0;
    DWORD attr = Attributes(target, true, &rc);
    if (rc != 0 && !Missing(rc)) return rc;
    // The new file carries the old one's attributes (hidden, system,
    // archive), which the rename then keeps; a new name gets the archive bit.
    DWORD keep = FILE_ATTRIBUTE_ARCHIVE;
    if (rc == 0) {
      keep = attr & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                     FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
      if (keep == 0) keep = FILE_ATTRIBUTE_NORMAL;
    }
    static unsigned counter = 0;
    std::string temp;
    HANDLE h = INVALID_HANDLE_VALUE;
    {
      // No interrupt between creating the file and registering it for removal.
      BlockInterrupts blocked;
      for (int tries = 0; h == INVALID_HANDLE_VALUE && tries < 100; ++tries) {
        temp = target + "." + std::to_string(GetCurrentProcessId()) + "." +
               std::to_string(++counter) + ".tmp";
        // Shared for deletion so that the interrupt handler can remove it
        // while it is still open.
        h = CreateFileA(temp.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                        CREATE_NEW, keep, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return Err();
      }
      if (h == INVALID_HANDLE_VALUE) return ERROR_FILE_EXISTS;
      RegisterTemp(temp.c_str());
    }
    r->temp = temp;
    r->target = target;
    *file = Keep(h);
    return 0;
  }

  int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    DWORD n = 0;
    DWORD want = cap > 0x40000000 ? 0x40000000 : static_cast<DWORD>(cap);
    if (!ReadFile(Handle(file), buf, want, &n, nullptr)) return Err();
    *got = n;
    return 0;
  }

  int Write(FileId file, const char* buf, std::size_t n) override {
    while (n > 0) {
      DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
      DWORD put = 0;
      if (!WriteFile(Handle(file), buf, want, &put, nullptr)) return Err();
      if (put == 0) return kErrShortWrite;
      buf += put;
      n -= put;
    }
    return 0;
  }

  int Sync(FileId file) override { return FlushFileBuffers(Handle(file)) ? 0 : Err(); }

  int Close(FileId file) override {
    HANDLE h = Handle(file);
    Forget(file);
    return CloseHandle(h) ? 0 : Err();
  }

  // MOVEFILE_WRITE_THROUGH returns once the move is on the disk. A target
  // made read-only meanwhile is refused, as Windows itself does (Wine run
  // by root would replace it).
  int CommitReplacement(const Replacement& r) override {
    console_.Flush();  // what was said shows before the file is touched
    DWORD attr = GetFileAttributesA(r.target.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY) != 0) {
      return ERROR_ACCESS_DENIED;
    }
    BlockInterrupts blocked;
    if (!MoveFileExA(r.temp.c_str(), r.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return Err();
    }
    UnregisterTemp(r.temp.c_str());
    return 0;
  }

  int Delete(std::string_view name) override {
    console_.Flush();  // what was said shows before the file is touched
    std::string path(name);
    int rc = 0;
    Attributes(path, true, &rc);
    if (rc != 0) return rc;
    return DeleteFileA(path.c_str()) ? 0 : Err();
  }

  void DiscardReplacement(FileId file, const Replacement& r) override {
    if (file != kNoFile) Close(file);
    BlockInterrupts blocked;
    DeleteFileA(r.temp.c_str());
    UnregisterTemp(r.temp.c_str());
  }

  void CutBack(FileId file, std::uint64_t size) override {
    HANDLE h = Handle(file);
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    if (SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) SetEndOfFile(h);
    Close(file);
  }

  void ConsoleOut(std::string_view bytes) override { console_.Out(bytes); }
  void ConsoleOutLine(std::string_view bytes) override { console_.OutLine(bytes); }
  void ConsoleFlush() override { console_.Flush(); }
  bool ConsoleIn(std::string* line) override { return console_.In(line); }

  std::string ProgramPath() override {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
      DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return "";
      if (n < buf.size()) return std::string(buf.data(), n);
      if (buf.size() >= 32768) return "";
      buf.resize(buf.size() * 2);
    }
  }

  void* ReserveBlock(std::size_t bytes) override { return std::malloc(bytes); }
  void ReleaseBlock(void* block) override { std::free(block); }

 private:
  // Handles are kept in a table and named by their index, which fits a
  // FileId on every Windows.
  FileId Keep(HANDLE h) {
    for (std::size_t i = 0; i < handles_.size(); ++i) {
      if (handles_[i] == INVALID_HANDLE_VALUE) {
        handles_[i] = h;
        return static_cast<FileId>(i);
      }
    }
    handles_.push_back(h);
    return static_cast<FileId>(handles_.size() - 1);
  }

  HANDLE Handle(FileId file) const {
    if (file < 0 || static_cast<std::size_t>(file) >= handles_.size()) return INVALID_HANDLE_VALUE;
    return handles_[static_cast<std::size_t>(file)];
  }

  void Forget(FileId file) {
    if (file >= 0 && static_cast<std::size_t>(file) < handles_.size()) {
      handles_[static_cast<std::size_t>(file)] = INVALID_HANDLE_VALUE;
    }
  }

  // The console is written as raw bytes to the standard output handle, so
  // the CR LF of each line goes out once, never translated.
  static void WriteOut(const char* bytes, std::size_t size) {
    HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    std::size_t done = 0;
    while (done < size) {
      DWORD want = size - done > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size - done);
      DWORD put = 0;
      if (!WriteFile(h, bytes + done, want, &put, nullptr) || put == 0) break;
      done += put;
    }
  }

  // Reads standard input; a closed pipe or a read error ends the input like
  // its end. The console has no end of input: Ctrl-Z, which its read gives
  // as an empty line, is ignored.
  static std::size_t ReadIn(char* buf, std::size_t cap) {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    for (;;) {
      DWORD n = 0;
      if (h == nullptr || h == INVALID_HANDLE_VALUE || !ReadFile(h, buf, static_cast<DWORD>(cap), &n, nullptr)) return 0;
      if (n > 0 || !GetConsoleMode(h, &mode)) return n;
    }
  }

  std::vector<HANDLE> handles_;
  ConsoleBuffer console_{WriteOut, ReadIn};
};

}  // namespace

System& HostSystem() {
  static WinSystem host;
  return host;
}

bool IsNotFound(int error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_DRIVE;
}

}  // namespace platform
