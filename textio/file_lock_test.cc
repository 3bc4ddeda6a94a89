// Locks on shared files and replacements that check the file they replace:
// a replacement goes in place only over the file as it was read, a lock
// that can't be had stops the job, and a job runs again only while its save
// finds the file changed.
#include "textio/file_lock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include "tests/game_tree.h"
#include "textio/textfile.h"

namespace {

using orvtest::GameTree;
using orvtest::Op;
using orvtest::TestSystem;

const std::string kFile = std::string(orvtest::kLord) + "LIST.DAT";

// Reads the file's stamp under its lock, lets `meanwhile` act on it, then
// replaces it with "new\r\n".
int ReplaceUnderLock(const GameTree& tree, TestSystem& sys,
                     const std::function<void()>& meanwhile) {
  orvtest::UseSystem use(sys);
  std::string name = tree.Dos(kFile);
  FileLock lock;
  EXPECT_TRUE(LockForChange(lock, name));
  meanwhile();
  TextFile file;
  OpenForReplacing(file, name, lock.stamp);
  WriteText(file, "new\r\n");
  CloseFile(file);
  return TakeError();
}

TEST(FileLock, ReplacementGoesInPlaceOnlyOverTheFileAsRead) {
  struct Case {
    const char* name;
    std::function<void(const GameTree&)> meanwhile;
    int error;
    std::string after;
  };
  const Case cases[] = {
      {"unchanged", [](const GameTree&) {}, 0, "new\r\n"},
      {"appended to", [](const GameTree& t) { t.Write(kFile, "old\r\nmore\r\n"); }, kErrChanged,
       "old\r\nmore\r\n"},
      {"replaced by a file of the same bytes",
       [](const GameTree& t) {
         t.Write(kFile + ".x", "old\r\n");
         std::rename(t.Host(kFile + ".x").c_str(), t.Host(kFile).c_str());
       },
       kErrChanged, "old\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    tree.Write(kFile, "old\r\n");
    TestSystem sys;
#ifndef _WIN32
    setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
#else
    // Windows replaces no file that is open, as this one is while locked.
    if (std::string(c.name).starts_with("replaced")) continue;
#endif
    EXPECT_EQ(ReplaceUnderLock(tree, sys, [&] { c.meanwhile(tree); }), c.error);
    EXPECT_EQ(tree.Read(kFile), c.after);
    EXPECT_EQ(tree.List(orvtest::kLord), (std::vector<std::string>{"IGMS", "LIST.DAT"}));
  }
}

#ifndef _WIN32
// The file read under a lock is the file locked, even when another program
// put a new file in its place meanwhile; the read's close keeps the lock.
TEST(FileLock, LockedReadReadsTheFileLocked) {
  GameTree tree;
  tree.Write(kFile, "old\r\n");
  setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
  TestSystem sys;
  orvtest::UseSystem use(sys);
  std::string name = tree.Dos(kFile);
  FileLock lock;
  ASSERT_TRUE(LockForChange(lock, name));
  ASSERT_NE(lock.id, platform::kNoFile);
  tree.Write(kFile + ".x", "other\r\n");
  std::rename(tree.Host(kFile + ".x").c_str(), tree.Host(kFile).c_str());
  TextFile file;
  OpenLockedForReading(file, name, lock);
  EXPECT_EQ(ReadLine(file).str(), "old");
  EXPECT_TRUE(AtEnd(file));
  CloseFile(file);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_NE(fcntl(static_cast<int>(lock.id), F_GETFD), -1) << "the lock's descriptor stays open";
  // Without a lock the file is read by its name.
  FileLock none;
  TextFile by_name;
  OpenLockedForReading(by_name, name, none);
  EXPECT_EQ(ReadLine(by_name).str(), "other");
  CloseFile(by_name);
  EXPECT_EQ(TakeError(), 0);
}
#endif

TEST(FileLock, ChangeFileRunsTheStepAgainOnlyWhileTheFileChanged) {
  GameTree tree;
  tree.Write(kFile, "old\r\n");
#ifndef _WIN32
  setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
#endif
  TestSystem sys;
  orvtest::UseSystem use(sys);
  std::string name = tree.Dos(kFile);
  struct Case {
    int changed_runs;
    Change result;
    int runs;
  };
  for (Case c : {Case{0, Change::kDone, 1}, Case{2, Change::kDone, 3},
                 Case{kChangeTries, Change::kKeptChanging, kChangeTries}}) {
    int runs = 0;
    Change result = ChangeFile(name, [&](const FileLock& lock) {
      EXPECT_TRUE(lock.stamp.exists);
      return ++runs > c.changed_runs;
    });
    EXPECT_EQ(result, c.result) << c.changed_runs;
    EXPECT_EQ(runs, c.runs) << c.changed_runs;
  }
  // A lock that can't be had runs no step and leaves its error pending.
  sys.fault = [](const orvtest::Call& call) { return call.op == Op::kLock ? EIO : 0; };
  int runs = 0;
  EXPECT_EQ(ChangeFile(name, [&](const FileLock&) { return ++runs > 0; }), Change::kNotLocked);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(TakeError(), EIO);
}

// A name cut short takes no lock: its first 255 characters may name
// another file.
TEST(FileLock, ACutNameTakesNoLock) {
  TestSystem sys;
  orvtest::UseSystem use(sys);
  FileLock lock;
  EXPECT_TRUE(LockForChange(lock, Text(std::string(300, 'a'))));
  EXPECT_EQ(lock.id, platform::kNoFile);
  EXPECT_EQ(sys.trace, std::vector<std::string>{});
  EXPECT_EQ(TakeError(), 0);
}

}  // namespace
