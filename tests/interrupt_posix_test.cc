// Every signal that would end the program, while a file is being replaced,
// ends it as the signal would, leaves the target as it was and removes the
// temporary file. A signal ignored by whoever started the program stays
// ignored, and a write beyond the file size limit fails like any other.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/system_errors.h"
#include "platform/files/temp_files.h"
#include "platform/process/interrupt.h"
#include "tests/game_tree.h"
#include "textio/textfile.h"

namespace orvtest {
namespace {

const std::string kOld = "every other module\r\n";

// Runs `body` in a child with the cleanup installed, the replacement of
// LORD/3RDPARTY.DAT begun and 1900 bytes written; the child ends with
// `body`'s exit code unless a signal ends it. Gives the wait status.
template <typename Body>
int InChild(const GameTree& tree, Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT and SIGXCPU would dump one
    body(tree, [&tree](TextFile& f) {
      platform::InstallInterruptCleanup();
      OpenForWriting(f, tree.Host("LORD/3RDPARTY.DAT"));
      for (int i = 0; i < 100; ++i) WriteText(f, "half written line\r\n");
    });
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(Interrupt, DuringReplacementLeavesTargetAndNoTemporary) {
  for (int sig :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU}) {
    SCOPED_TRACE(strsignal(sig));
    GameTree tree;
    tree.Write("LORD/3RDPARTY.DAT", kOld);
    int status = InChild(tree, [sig](const GameTree&, auto begin) {
      TextFile f;
      begin(f);
      raise(sig);
      _exit(0);  // not reached: the signal ends the program
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(tree.Read("LORD/3RDPARTY.DAT"), kOld);
    EXPECT_EQ(tree.List("LORD"), std::vector<std::string>{"3RDPARTY.DAT"});
  }
}

// A signal the moment before the temporary file is made, or the moment
// after, finds it registered: nothing is left behind either way.
TEST(Interrupt, AtTheMomentTheTemporaryFileIsMade) {
  for (bool after : {false, true}) {
    SCOPED_TRACE(after ? "after" : "before");
    GameTree tree;
    tree.Write("LORD/3RDPARTY.DAT", kOld);
    int status = InChild(tree, [after](const GameTree& t, auto) {
      platform::InstallInterruptCleanup();
      std::string temp;
      platform::CreateTempBeside(
          t.Host("LORD/3RDPARTY.DAT"), static_cast<unsigned long>(getpid()), EEXIST,
          [after, &t](const std::string& name) {
            // Placed in its folder first, as the program places its own.
            platform::TempPlace place;
            place.folder = open(t.Host("LORD").c_str(), O_PATH | O_DIRECTORY);
            platform::PlaceTemp(name.c_str(), place);
            if (!after) raise(SIGTERM);
            int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (after) raise(SIGTERM);
            return fd >= 0 ? 0 : errno;
          },
          &temp);
      _exit(0);  // not reached
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(tree.List("LORD"), std::vector<std::string>{"3RDPARTY.DAT"});
  }
}

TEST(Interrupt, IgnoredSignalStaysIgnored) {
  GameTree tree;
  tree.Write("LORD/3RDPARTY.DAT", kOld);
  int status = InChild(tree, [](const GameTree&, auto begin) {
    signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    TextFile f;
    begin(f);
    raise(SIGHUP);
    CloseFile(f);
    _exit(TakeError() == 0 ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tree.Read("LORD/3RDPARTY.DAT").size(), 1900u);
  EXPECT_EQ(tree.List("LORD"), std::vector<std::string>{"3RDPARTY.DAT"});
}

TEST(Interrupt, FileSizeLimitFailsTheWrite) {
  GameTree tree;
  tree.Write("LORD/3RDPARTY.DAT", kOld);
  int status = InChild(tree, [](const GameTree&, auto begin) {
    struct rlimit limit = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    TextFile f;
    begin(f);
    CloseFile(f);
    _exit(TakeError() != 0 ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write did not fail";
  EXPECT_EQ(tree.Read("LORD/3RDPARTY.DAT"), kOld);
  EXPECT_EQ(tree.List("LORD"), std::vector<std::string>{"3RDPARTY.DAT"});
}

}  // namespace
}  // namespace orvtest
