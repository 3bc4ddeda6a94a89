// The tests' stand-ins for the host's seams: see test_system.h.
#include "tests/test_system.h"

#include <cstdlib>

namespace orvtest {

using platform::HostFiles;

// These words begin the entries that Ask puts in the trace, so a test that matches the trace
// depends on their spelling. Two differ from their enumerators: kCommit reads "rename" and
// kSyncFolder "folder-flush".
const char* OpName(Op op) {
  switch (op) {
    case Op::kOpenRead: return "open-read";
    case Op::kOpenAppend: return "open-append";
    case Op::kCreate: return "create";
    case Op::kRead: return "read";
    case Op::kWrite: return "write";
    case Op::kSync: return "sync";
    case Op::kClose: return "close";
    case Op::kCommit: return "rename";
    case Op::kSyncFolder: return "folder-flush";
    case Op::kDelete: return "delete";
    case Op::kLock: return "lock";
    case Op::kStamp: return "stamp";
  }
  return "?";
}

TestSystem::TestSystem()
    : program_path("C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVECFG"), tree_program(true) {}

TestSystem::TestSystem(std::string path) : program_path(std::move(path)) {}

// The shared first step of the calls a test can make fail. The call is counted and traced before
// the fault hook runs, so a refused call is recorded too, and a hook that reads the count finds
// its own call included. 0 lets the caller go on to the host; any other value is returned in place
// of the host's work.
int TestFiles::Ask(Op op, std::string_view name) {
  ++sys_.calls;
  sys_.trace.push_back(std::string(OpName(op)) + " " + std::string(name));
  return sys_.fault ? sys_.fault(Call{op, std::string(name)}) : 0;
}

// Calls that carry only a file id get their name for the trace and the fault hook here. An id not
// in the map gives an empty name rather than an error.
std::string TestFiles::NameOf(platform::FileId file) const {
  auto it = names_.find(file);
  return it == names_.end() ? std::string() : it->second;
}

int TestFiles::OpenRead(std::string_view name, platform::FileId* file) {
  if (int rc = Ask(Op::kOpenRead, name)) return rc;
  int rc = HostFiles().OpenRead(name, file);
  // Recorded only on success, since a failed open gives no id to look up later.
  if (rc == 0) names_[*file] = std::string(name);
  return rc;
}

int TestFiles::OpenAppend(std::string_view name, platform::FileId* file, std::uint64_t* size) {
  if (int rc = Ask(Op::kOpenAppend, name)) return rc;
  int rc = HostFiles().OpenAppend(name, file, size);
  if (rc == 0) names_[*file] = std::string(name);
  return rc;
}

int TestFiles::CreateReplacement(std::string_view name, platform::FileId* file,
                                 platform::Replacement* r) {
  if (int rc = Ask(Op::kCreate, name)) return rc;
  int rc = HostFiles().CreateReplacement(name, file, r);
  if (rc == 0) names_[*file] = std::string(name);
  return rc;
}

int TestFiles::Read(platform::FileId file, char* buf, std::size_t cap, std::size_t* got) {
  if (int rc = Ask(Op::kRead, NameOf(file))) return rc;
  return HostFiles().Read(file, buf, cap, got);
}

int TestFiles::Write(platform::FileId file, const char* buf, std::size_t n) {
  if (int rc = Ask(Op::kWrite, NameOf(file))) {
    // A short write leaves real bytes behind: with n = 5 the host is given 2. Any other fault code
    // writes nothing.
    if (rc == platform::kErrShortWrite) HostFiles().Write(file, buf, n / 2);
    return rc;
  }
  return HostFiles().Write(file, buf, n);
}

int TestFiles::Append(platform::FileId file, const char* buf, std::size_t n, std::uint64_t* start,
                      std::uint64_t* end) {
  *start = *end = 0;
  if (int rc = Ask(Op::kWrite, NameOf(file))) {
    // The host fills start and end for the half it appended, so the caller has the range to cut
    // back. After any other fault both stay 0.
    if (rc == platform::kErrShortWrite) HostFiles().Append(file, buf, n / 2, start, end);
    return rc;
  }
  return HostFiles().Append(file, buf, n, start, end);
}

int TestFiles::Sync(platform::FileId file) {
  if (int rc = Ask(Op::kSync, NameOf(file))) return rc;
  return HostFiles().Sync(file);
}

int TestFiles::Close(platform::FileId file) {
  // A failed close still releases the descriptor, as on the host.
  int rc = Ask(Op::kClose, NameOf(file));
  // Erased after Ask has used the name and before the host closes, as the host may give the same
  // id to a later file.
  names_.erase(file);
  int host = HostFiles().Close(file);
  return rc != 0 ? rc : host;
}

int TestFiles::CommitReplacement(const platform::Replacement& r) {
  if (int rc = Ask(Op::kCommit, r.target)) return rc;
  return HostFiles().CommitReplacement(r);
}

int TestFiles::SyncFolder(const platform::Replacement& r) {
  if (int rc = Ask(Op::kSyncFolder, r.target)) return rc;
  return HostFiles().SyncFolder(r);
}

int TestFiles::Delete(std::string_view name) {
  if (int rc = Ask(Op::kDelete, name)) return rc;
  return HostFiles().Delete(name);
}

// Goes past Ask: the clean-up is neither counted nor traced, and no fault can be put in its way.
void TestFiles::DiscardReplacement(platform::FileId file, const platform::Replacement& r) {
  names_.erase(file);
  HostFiles().DiscardReplacement(file, r);
}

void TestFiles::TruncateAppendedAndClose(platform::FileId file, std::uint64_t start,
                                         std::uint64_t end) {
  names_.erase(file);
  // Lets a test act on the file between the append and the cutting back.
  if (sys_.before_truncate_appended) sys_.before_truncate_appended();
  HostFiles().TruncateAppendedAndClose(file, start, end);
}

int TestFiles::LockFile(std::string_view name, int wait_ms, platform::FileId* lock,
                        platform::FileStamp* stamp) {
  *lock = platform::kNoFile;
  *stamp = platform::FileStamp{};
  if (int rc = Ask(Op::kLock, name)) return rc;
  // A test's wait of 0 or more replaces the caller's; a negative one keeps it.
  int rc =
      HostFiles().LockFile(name, sys_.lock_wait_ms >= 0 ? sys_.lock_wait_ms : wait_ms, lock, stamp);
  // Success can come with kNoFile, which has no id to name.
  if (rc == 0 && *lock != platform::kNoFile) names_[*lock] = std::string(name);
  return rc;
}

void TestFiles::UnlockFile(platform::FileId lock) {
  names_.erase(lock);
  HostFiles().UnlockFile(lock);
}

// Traced but not counted, and the fault hook is not asked, so the answer is the host's own.
int TestFiles::MayReplace(std::string_view name) {
  sys_.trace.push_back("may-replace " + std::string(name));
  return HostFiles().MayReplace(name);
}

void TestFiles::Tell(std::string_view name, std::string_view reason) {
  sys_.trace.push_back("tell " + std::string(name));
  HostFiles().Tell(name, reason);
}

int TestFiles::StampFile(std::string_view name, platform::FileStamp* stamp) {
  *stamp = platform::FileStamp{};
  if (int rc = Ask(Op::kStamp, name)) return rc;
  return HostFiles().StampFile(name, stamp);
}

// Each call makes one trace entry, which shows where output falls among the file calls.
void TestConsole::Out(std::string_view bytes) {
  sys_.output.append(bytes);
  sys_.trace.push_back("console " + std::string(bytes));
}

// Takes the next line of the scripted input without its LF; a CR before it stays. "a\n\nb" gives
// "a", "" and "b", then false: a last line needs no LF, and an LF at the very end adds no empty
// line.
bool TestConsole::In(std::string* line) {
  line->clear();
  const std::string& input = sys_.input;
  if (in_pos_ >= input.size()) return false;
  std::size_t end = input.find('\n', in_pos_);
  if (end == std::string::npos) {
    *line = input.substr(in_pos_);
    in_pos_ = input.size();
  } else {
    *line = input.substr(in_pos_, end - in_pos_);
    in_pos_ = end + 1;
  }
  return true;
}

// True as soon as the last line is taken, before an In has failed.
bool TestConsole::InputEnded() { return in_pos_ >= sys_.input.size(); }

bool TestConsole::TakesUtf8() { return sys_.utf8_screen; }

std::string TestProcess::ProgramPath() { return sys_.program_path; }

std::string TestProcess::DosFolderName(std::string_view typed) {
  return platform::HostProcess().DosFolderName(typed);
}

bool TestProcess::DrivesMapped() { return platform::HostProcess().DrivesMapped(); }

bool TestProcess::DriveHolds(std::string_view dos_name) {
  return platform::HostProcess().DriveHolds(dos_name);
}

// Kept apart from the trace, so its order among the file calls does not show.
void TestProcess::Tell(std::string_view line) {
  sys_.errors += line;
  sys_.errors += '\n';
}

// Null stands for memory run out. A block comes from malloc because ReleaseBlock gives it to free,
// which also accepts null.
void* TestProcess::ReserveBlock(std::size_t bytes) {
  return sys_.no_memory ? nullptr : std::malloc(bytes);
}

void TestProcess::ReleaseBlock(void* block) { std::free(block); }

}  // namespace orvtest
