// The file calls, the seam below the file layer: files named in DOS form,
// their locks and stamps, and the job that finds them. The host's (in
// files_posix.cc or files_win.cc) or a test's stand-in stands behind it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using FileId = long;
constexpr FileId kNoFile = -1;

// Error codes of this layer's own, beside the system's error numbers.
enum : int {
  kErrShortWrite = 10001,   // the system took fewer bytes than it was given
  kErrNoDrive = 10002,      // a drive letter that DOS_DRIVES does not map
  kErrNameTooLong = 10003,  // a name cut short, or longer than 255 characters
  kErrLocked = 10004,       // another process held the file's lock for the whole wait
  kErrRefused = 10005,      // a run as root kept to what the accounts of the file's folder could do
  kErrReplaced = 10006,     // another program put a file of its own under the name being replaced
  kErrReadOnly = 10007,     // the DOS read-only rule: the file is marked read-only
};

// How long another program's hold on a file is waited out: its lock, or
// (on Windows) an open of the file that keeps it from being replaced.
constexpr int kHoldWaitMs = 5000;

// An Append whose bytes did not land in one piece.
constexpr std::uint64_t kAppendInterleaved = ~std::uint64_t{0};

// A new file being written beside its target, to be put in the target's place
// only once it is complete.
struct Replacement {
  std::string temp;    // host path of the temporary file
  std::string target;  // host path of the file it will replace
};

// What tells one version of a file from another: the file the name leads
// to (through links) and its size and last change. A missing file is all 0.
struct FileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // in the system's finest unit
  bool operator==(const FileStamp&) const = default;
};

class Files {
 public:
  virtual ~Files() = default;

  // Every name is a DOS name (backslashes, optional drive letter); results
  // are 0 or an error code. Only regular files are used, and links are
  // followed: a name that leads to anything else (a FIFO, device, socket or
  // folder) reads as missing and is never written or deleted.
  virtual int OpenRead(std::string_view name, FileId* file) = 0;
  // Opens an existing file for writing at its end; *size, unless `size` is
  // nullptr, is its length then.
  virtual int OpenAppend(std::string_view name, FileId* file, std::uint64_t* size) = 0;
  // Creates an empty temporary file in the folder of the file that `name`
  // leads to (through any links), with everything of that file but its
  // bytes when it exists. While this job holds LockFile's lock on `name`,
  // that file is the one the lock found, not found again. Fails when the file may not be written:
  // read-only, refused by the system, or no regular file.
  virtual int CreateReplacement(std::string_view name, FileId* file, Replacement* r) = 0;
  virtual int Read(FileId file, char* buf, std::size_t cap, std::size_t* got) = 0;
  // Writes all n bytes or fails (a short write fails with kErrShortWrite).
  virtual int Write(FileId file, const char* buf, std::size_t n) = 0;
  // Write for a file opened by OpenAppend: the bytes go to the file's end,
  // wherever other writers have left it. [*start, *end) is where the bytes
  // it put landed (empty when none), also when it fails part way; *start is
  // kAppendInterleaved when another writer's bytes came between them.
  virtual int Append(FileId file, const char* buf, std::size_t n, std::uint64_t* start,
                     std::uint64_t* end) = 0;
  virtual int Sync(FileId file) = 0;
  virtual int Close(FileId file) = 0;
  // Renames the finished temporary file over its target.
  virtual int CommitReplacement(const Replacement& r) = 0;
  // Makes a committed replacement's rename durable (flushes its folder). The
  // new file is in place whatever this gives.
  virtual int SyncFolder(const Replacement& r) = 0;
  // Removes the name itself (a link, not the file it leads to) when the file
  // it leads to may be written. Named Delete, not DeleteFile as the file layer
  // above calls it: windows.h makes DeleteFile a macro, which would capture
  // the name in the Windows system's own file.
  virtual int Delete(std::string_view name) = 0;

  // Recovery steps: best effort, they never report failure.
  // Closes `file` (unless kNoFile) and removes the temporary file.
  virtual void DiscardReplacement(FileId file, const Replacement& r) = 0;
  // Takes the bytes [start, end) back from an appended file while they are
  // still its last bytes, then closes it; after another writer's bytes the
  // file is left as it is.
  virtual void TruncateAppendedAndClose(FileId file, std::uint64_t start, std::uint64_t end) = 0;

  // Begins a job: what the file calls found before is forgotten, and the
  // next call finds each file afresh. Within a job a system may keep what it
  // found (a folder's entries, where a name led) and work on that.
  virtual void NewJob() {}
  // The names (a file's own, without its folder, in any case) that jobs
  // look for. A host that matches names without regard to case by reading
  // a folder's entries keeps of them only those that match one of these,
  // the name it looks for then, or a temporary file of either, so that
  // what it holds does not grow with the folder.
  virtual void ExpectNames(const std::vector<std::string_view>& /*names*/) {}

  // Advisory locks between programs that change the same file. LockFile
  // takes the system's write lock on the file that `name` leads to, waiting
  // up to `wait_ms` for another process to let it go (then kErrLocked), and
  // makes sure that the name still leads to the locked file. *lock is kNoFile
  // when the file can't be locked (missing, a folder, not open to writing by
  // this user or at all, or on a file system without locks): the caller goes on, and
  // its own read or write then succeeds or fails as it would have. *stamp is
  // the file's stamp once locked.
  virtual int LockFile(std::string_view name, int wait_ms, FileId* lock, FileStamp* stamp) = 0;
  virtual void UnlockFile(FileId lock) = 0;
  // The stamp of the file that `name` leads to; a missing one is no error.
  // While this job holds LockFile's lock on `name`, the file is the one the
  // lock found, as it is now; else the name is found afresh.
  virtual int StampFile(std::string_view name, FileStamp* stamp) = 0;

  // 0 when the file `name` leads to, found afresh, could be replaced now,
  // or is missing (and so could be made); else what would refuse it, as
  // CreateReplacement would (kErrReadOnly for a read-only file), told only
  // where finding the file fails. On POSIX its folder must also pass the
  // system's check for new entries, which a replacement makes there. For a
  // job that asks its questions before it writes.
  virtual int MayReplace(std::string_view name) = 0;

  // One line on standard error about the file `name` names, as a failed
  // call tells its error: "orvecfg: <its host path>: <reason>". What the
  // layers above have to say about a file (a settings file that fails the
  // check, a copy kept) goes through here.
  virtual void Tell(std::string_view name, std::string_view reason) = 0;
};

// The file calls in use. They start as the host's; a test may put a
// stand-in in their place (and must put the old one back).
Files& FileSys();
Files* SetFiles(Files* files);  // returns the previous one
Files& HostFiles();

// True when an error code says that a file, or a folder or drive on its
// path, is not there (as against one that is there and can't be used).
bool IsNotFound(int error);

// An error code in words, as a failed call tells it on standard error:
// "read-only", the system's own words for its error numbers.
std::string ErrorText(int error);

}  // namespace platform
