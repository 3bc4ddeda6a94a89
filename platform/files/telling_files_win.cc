// The host's file calls on Windows as the program makes them: each failure
// but a missing file told on standard error (files_win.cc makes the calls).
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/files_win.h"
#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"

namespace platform {
namespace {

// The system's file calls (WinFileCalls), each failure but a missing file told on standard error
// with the name and its reason, as on POSIX. Another program's file found
// in place at a rename is left unsaid: the job reads and tries again.
class TellingFiles : public Files {
 public:
  int OpenRead(std::string_view name, FileId* file) override {
    return Opened(name, files_.OpenRead(name, file), file);
  }
  int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) override {
    return Opened(name, files_.OpenAppend(name, file, size), file);
  }
  int CreateReplacement(std::string_view name, FileId* file, Replacement* r) override {
    return Opened(name, files_.CreateReplacement(name, file, r), file);
  }
  int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    return On(file, files_.Read(file, buf, cap, got));
  }
  int Write(FileId file, const char* buf, std::size_t n) override {
    return On(file, files_.Write(file, buf, n));
  }
  int Append(FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override {
    return On(file, files_.Append(file, buf, n, start, end));
  }
  int Sync(FileId file) override { return On(file, files_.Sync(file)); }
  int Close(FileId file) override {
    int rc = On(file, files_.Close(file));
    Forget(file);
    return rc;
  }
  int CommitReplacement(const Replacement& r) override {
    return Told(r.target, files_.CommitReplacement(r));
  }
  int SyncFolder(const Replacement& r) override { return files_.SyncFolder(r); }
  int Delete(std::string_view name) override { return Told(name, files_.Delete(name)); }
  void DiscardReplacement(FileId file, const Replacement& r) override {
    files_.DiscardReplacement(file, r);
    Forget(file);
  }
  void TruncateAppendedAndClose(FileId file, std::uint64_t start, std::uint64_t end) override {
    files_.TruncateAppendedAndClose(file, start, end);
    Forget(file);
  }
  void NewJob() override { files_.NewJob(); }
  int LockFile(std::string_view name, int wait_ms, FileId* lock, FileStamp* stamp) override {
    int rc = files_.LockFile(name, wait_ms, lock, stamp);
    return *lock == kNoFile ? Told(name, rc) : Opened(name, rc, lock);
  }
  void UnlockFile(FileId lock) override {
    files_.UnlockFile(lock);
    Forget(lock);
  }
  int StampFile(std::string_view name, FileStamp* stamp) override {
    return Told(name, files_.StampFile(name, stamp));
  }
  int MayReplace(std::string_view name) override { return files_.MayReplace(name); }
  void Tell(std::string_view name, std::string_view reason) override { files_.Tell(name, reason); }

 private:
  int Told(std::string_view name, int rc) {
    if (rc != 0 && rc != kErrReplaced && !IsNotFound(rc)) files_.Tell(name, ErrorText(rc));
    return rc;
  }
  // A file opened under `name`, known by it from now on; a handle's number
  // is used again once it is closed, by whatever route.
  int Opened(std::string_view name, int rc, const FileId* file) {
    if (rc != 0) return Told(name, rc);
    Forget(*file);
    names_.emplace_back(*file, std::string(name));
    return 0;
  }
  int On(FileId file, int rc) {
    for (const auto& [id, name] : names_) {
      if (id == file) return Told(name, rc);
    }
    return rc;
  }
  void Forget(FileId file) {
    std::erase_if(names_, [file](const auto& n) { return n.first == file; });
  }

  Files& files_ = WinFileCalls();
  std::vector<std::pair<FileId, std::string>> names_;
};

}  // namespace

Files& HostFiles() {
  static TellingFiles host;
  return host;
}

}  // namespace platform
