// The test stand-in for the host system: see test_system.h.
#include "tests/test_system.h"

#include <cstdlib>

namespace orvtest {

using platform::HostSystem;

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

TestSystem::TestSystem() : program_path("C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVECFG"), tree_program(true) {}

TestSystem::TestSystem(std::string path) : program_path(std::move(path)) {}

int TestSystem::Ask(Op op, std::string_view name) {
  ++calls;
  trace.push_back(std::string(OpName(op)) + " " + std::string(name));
  return fault ? fault(Call{op, std::string(name)}) : 0;
}

std::string TestSystem::NameOf(platform::FileId file) const {
  auto it = names_.find(file);
  return it == names_.end() ? std::string() : it->second;
}

int TestSystem::OpenRead(std::string_view name, platform::FileId* file) {
  if (int rc = Ask(Op::kOpenRead, name)) return rc;
  int rc = HostSystem().OpenRead(name, file);
  if (rc == 0) names_[*file] = std::string(name);
  return rc;
}

int TestSystem::OpenAppend(std::string_view name, platform::FileId* file, std::uint64_t* size) {
  if (int rc = Ask(Op::kOpenAppend, name)) return rc;
  int rc = HostSystem().OpenAppend(name, file, size);
  if (rc == 0) names_[*file] = std::string(name);
  return rc;
}

int TestSystem::CreateReplacement(std::string_view name, platform::FileId* file,
                                  platform::Replacement* r) {
  if (int rc = Ask(Op::kCreate, name)) return rc;
  int rc = HostSystem().CreateReplacement(name, file, r);
  if (rc == 0) names_[*file] = std::string(name);
  return rc;
}

int TestSystem::Read(platform::FileId file, char* buf, std::size_t cap, std::size_t* got) {
  if (int rc = Ask(Op::kRead, NameOf(file))) return rc;
  return HostSystem().Read(file, buf, cap, got);
}

int TestSystem::Write(platform::FileId file, const char* buf, std::size_t n) {
  if (int rc = Ask(Op::kWrite, NameOf(file))) {
    if (rc == platform::kErrShortWrite) HostSystem().Write(file, buf, n / 2);
    return rc;
  }
  return HostSystem().Write(file, buf, n);
}

int TestSystem::Append(platform::FileId file, const char* buf, std::size_t n, std::uint64_t* start,
                       std::uint64_t* end) {
  *start = *end = 0;
  if (int rc = Ask(Op::kWrite, NameOf(file))) {
    if (rc == platform::kErrShortWrite) HostSystem().Append(file, buf, n / 2, start, end);
    return rc;
  }
  return HostSystem().Append(file, buf, n, start, end);
}

int TestSystem::Sync(platform::FileId file) {
  if (int rc = Ask(Op::kSync, NameOf(file))) return rc;
  return HostSystem().Sync(file);
}

int TestSystem::Close(platform::FileId file) {
  // A failed close still releases the descriptor, as on the host.
  int rc = Ask(Op::kClose, NameOf(file));
  names_.erase(file);
  int host = HostSystem().Close(file);
  return rc != 0 ? rc : host;
}

int TestSystem::CommitReplacement(const platform::Replacement& r) {
  if (int rc = Ask(Op::kCommit, r.target)) return rc;
  return HostSystem().CommitReplacement(r);
}

int TestSystem::SyncFolder(const platform::Replacement& r) {
  if (int rc = Ask(Op::kSyncFolder, r.target)) return rc;
  return HostSystem().SyncFolder(r);
}

int TestSystem::Delete(std::string_view name) {
  if (int rc = Ask(Op::kDelete, name)) return rc;
  return HostSystem().Delete(name);
}

void TestSystem::DiscardReplacement(platform::FileId file, const platform::Replacement& r) {
  names_.erase(file);
  HostSystem().DiscardReplacement(file, r);
}

void TestSystem::CutBack(platform::FileId file, std::uint64_t start, std::uint64_t end) {
  names_.erase(file);
  if (before_cut_back) before_cut_back();
  HostSystem().CutBack(file, start, end);
}

int TestSystem::LockFile(std::string_view name, int wait_ms, platform::FileId* lock,
                         platform::FileStamp* stamp) {
  *lock = platform::kNoFile;
  *stamp = platform::FileStamp{};
  if (int rc = Ask(Op::kLock, name)) return rc;
  int rc = HostSystem().LockFile(name, lock_wait_ms >= 0 ? lock_wait_ms : wait_ms, lock, stamp);
  if (rc == 0 && *lock != platform::kNoFile) names_[*lock] = std::string(name);
  return rc;
}

void TestSystem::UnlockFile(platform::FileId lock) {
  names_.erase(lock);
  HostSystem().UnlockFile(lock);
}

int TestSystem::StampFile(std::string_view name, platform::FileStamp* stamp) {
  *stamp = platform::FileStamp{};
  if (int rc = Ask(Op::kStamp, name)) return rc;
  return HostSystem().StampFile(name, stamp);
}

void TestSystem::ConsoleOut(std::string_view bytes) {
  output.append(bytes);
  trace.push_back("console " + std::string(bytes));
}

bool TestSystem::ConsoleIn(std::string* line) {
  line->clear();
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

void* TestSystem::ReserveBlock(std::size_t bytes) { return no_memory ? nullptr : std::malloc(bytes); }

void TestSystem::ReleaseBlock(void* block) { std::free(block); }

}  // namespace orvtest
