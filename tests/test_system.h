// Stand-ins for the host's seams in tests, one per seam: real files
// (through the host's file calls) with faults injected into any counted
// call, a console fed from a string and captured into one, and a chosen
// program path.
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
  kOpenRead,
  kOpenAppend,
  kCreate,
  kRead,
  kWrite,
  kSync,
  kClose,
  kCommit,
  kSyncFolder,
  kDelete,
  kLock,
  kStamp
};
const char* OpName(Op op);

struct Call {
  Op op;
  std::string name;  // the DOS name opened, created or deleted, or the open file's name
};

class TestSystem;

// The file calls: the host's, each counted call first asked of
// TestSystem::fault and written to its trace.
class TestFiles : public platform::Files {
 public:
  explicit TestFiles(TestSystem& sys) : sys_(sys) {}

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
  void TruncateAppendedAndClose(platform::FileId file, std::uint64_t start,
                                std::uint64_t end) override;
  int LockFile(std::string_view name, int wait_ms, platform::FileId* lock,
               platform::FileStamp* stamp) override;
  void UnlockFile(platform::FileId lock) override;
  void NewJob() override { platform::HostFiles().NewJob(); }
  void ExpectNames(const std::vector<std::string_view>& names) override {
    platform::HostFiles().ExpectNames(names);
  }
  int StampFile(std::string_view name, platform::FileStamp* stamp) override;
  // Traced, never failed: their own faults are the host's.
  int MayReplace(std::string_view name) override;
  void Tell(std::string_view name, std::string_view reason) override;

 private:
  int Ask(Op op, std::string_view name);
  std::string NameOf(platform::FileId file) const;

  TestSystem& sys_;
  std::unordered_map<platform::FileId, std::string> names_;
};

// The console: input from TestSystem::input, output into its output and
// trace.
class TestConsole : public platform::Console {
 public:
  explicit TestConsole(TestSystem& sys) : sys_(sys) {}

  void Out(std::string_view bytes) override;
  void Flush() override {}
  bool In(std::string* line) override;
  bool InputEnded() override;
  bool TakesUtf8() override;

 private:
  TestSystem& sys_;
  std::size_t in_pos_ = 0;
};

// The process: TestSystem::program_path, the host's names of folders, lines
// for standard error into TestSystem::errors, and a block from the heap
// unless TestSystem::no_memory.
class TestProcess : public platform::Process {
 public:
  explicit TestProcess(TestSystem& sys) : sys_(sys) {}

  std::string ProgramPath() override;
  std::string DosFolderName(std::string_view typed) override;
  bool DrivesMapped() override;
  bool DriveHolds(std::string_view dos_name) override;
  void Tell(std::string_view line) override;
  void* ReserveBlock(std::size_t bytes) override;
  void ReleaseBlock(void* block) override;

 private:
  TestSystem& sys_;
};

// What a test sets up and sees, and the three stand-ins that serve it.
class TestSystem {
 public:
  // The program of the game tree it runs in: C:\DOORS\LORD\IGMS\ORVELT\ORVECFG
  // until GameTree::RunInProcess puts that tree's own program path in place.
  TestSystem();
  explicit TestSystem(std::string program_path);
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  std::string input;   // what standard input holds
  std::string output;  // everything written to the console
  std::string errors;  // the lines for standard error, each ending in "\n"
  // Console writes ("console <bytes>") and counted file calls ("<op> <name>")
  // in the order they were made.
  std::vector<std::string> trace;
  bool utf8_screen = false;  // what the console's TakesUtf8 answers
  std::string program_path;
  bool no_memory = false;  // the large block can't be had
  // Asked before every counted call; a non-zero result fails the call with
  // that code. A write failed with kErrShortWrite first writes half its bytes.
  std::function<int(const Call&)> fault;
  int calls = 0;  // counted calls so far
  // Run at a TruncateAppendedAndClose before the host sees it: what another
  // writer does meanwhile.
  std::function<void()> before_truncate_appended;
  bool tree_program = false;  // program_path is to be the tree's program
  int lock_wait_ms = -1;      // when not negative, the wait for a lock in place of the program's

  TestFiles files{*this};
  TestConsole console{*this};
  TestProcess process{*this};
};

// Puts the stand-ins of `sys` in place for the life of the guard.
class UseSystem {
 public:
  explicit UseSystem(TestSystem& sys)
      : old_files_(platform::SetFiles(&sys.files)),
        old_console_(platform::SetConsole(&sys.console)),
        old_process_(platform::SetProcess(&sys.process)) {}
  ~UseSystem() {
    platform::SetFiles(old_files_);
    platform::SetConsole(old_console_);
    platform::SetProcess(old_process_);
  }
  UseSystem(const UseSystem&) = delete;
  UseSystem& operator=(const UseSystem&) = delete;

 private:
  platform::Files* old_files_;
  platform::Console* old_console_;
  platform::Process* old_process_;
};

}  // namespace orvtest
