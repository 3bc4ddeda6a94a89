// A stand-in for the host system in tests: real files (through the host
// system), a console fed from a string and captured into one, a chosen
// program path, and faults injected into any counted file call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/system.h"

namespace orvtest {

enum class Op {
  kOpenRead, kOpenAppend, kCreate, kRead, kWrite, kSync, kClose, kCommit, kSyncFolder, kDelete, kLock, kStamp
};
const char* OpName(Op op);

struct Call {
  Op op;
  std::string name;  // the DOS name opened, created or deleted, or the open file's name
};

class TestSystem : public platform::System {
 public:
  // The program of the game tree it runs in: C:\DOORS\LORD\IGMS\ORVELT\ORVECFG
  // until GameTree::RunInProcess puts that tree's own program path in place.
  TestSystem();
  explicit TestSystem(std::string program_path);

  std::string input;   // what standard input holds
  std::string output;  // everything written to the console
  // Console writes ("console <bytes>") and counted file calls ("<op> <name>")
  // in the order they were made.
  std::vector<std::string> trace;
  bool utf8_screen = false;  // what ConsoleTakesUtf8 answers
  std::string program_path;
  bool no_memory = false;  // the large block can't be had
  // Asked before every counted call; a non-zero result fails the call with
  // that code. A write failed with kErrShortWrite first writes half its bytes.
  std::function<int(const Call&)> fault;
  int calls = 0;  // counted calls so far
  // Run at a cut-back before the system sees it: what another writer does
  // meanwhile.
  std::function<void()> before_cut_back;
  bool tree_program = false;  // program_path is to be the tree's program
  int lock_wait_ms = -1;  // when not negative, the wait for a lock in place of the program's

  int OpenRead(std::string_view name, platform::FileId* file) override;
  int OpenAppend(std::string_view name, platform::FileId* file, std::uint64_t* size) override;
  int CreateReplacement(std::string_view name, platform::FileId* file,
                        platform::Replacement* r) override;
  int Read(platform::FileId file, char* buf, std::size_t cap, std::size_t* got) override;
  int Write(platform::FileId file, const char* buf, std::size_t n) override;
  // Counted as a write, and failed like one.
  int Append(platform::FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override;
  int Sync(platform::FileId file) override;
  int Close(platform::FileId file) override;
  int CommitReplacement(const platform::Replacement& r) override;
  int SyncFolder(const platform::Replacement& r) override;
  int Delete(std::string_view name) override;
  void DiscardReplacement(platform::FileId file, const platform::Replacement& r) override;
  void CutBack(platform::FileId file, std::uint64_t start, std::uint64_t end) override;
  int LockFile(std::string_view name, int wait_ms, platform::FileId* lock,
               platform::FileStamp* stamp) override;
  void UnlockFile(platform::FileId lock) override;
  void NewJob() override { platform::HostSystem().NewJob(); }
  int StampFile(std::string_view name, platform::FileStamp* stamp) override;
  void ConsoleOut(std::string_view bytes) override;
  void ConsoleFlush() override {}
  bool ConsoleIn(std::string* line) override;
  bool ConsoleInputEnded() override { return in_pos_ >= input.size(); }
  bool ConsoleTakesUtf8() override { return utf8_screen; }
  std::string ProgramPath() override { return program_path; }
  void* ReserveBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;

 private:
  int Ask(Op op, std::string_view name);
  std::string NameOf(platform::FileId file) const;

  std::unordered_map<platform::FileId, std::string> names_;
  std::size_t in_pos_ = 0;
};

// Puts a system in place for the life of the guard.
class UseSystem {
 public:
  explicit UseSystem(platform::System& sys) : old_(platform::SetSystem(&sys)) {}
  ~UseSystem() { platform::SetSystem(old_); }
  UseSystem(const UseSystem&) = delete;
  UseSystem& operator=(const UseSystem&) = delete;

 private:
  platform::System* old_;
};

}  // namespace orvtest
