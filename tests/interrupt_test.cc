// An interrupt or SIGTERM while a file is being replaced ends the program as
// the signal would, leaves the target as it was and removes the temporary
// file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/interrupt.h"
#include "tests/game_tree.h"
#include "textio/textfile.h"

namespace orvtest {
namespace {

TEST(Interrupt, DuringReplacementLeavesTargetAndNoTemporary) {
  for (int sig : {SIGINT, SIGTERM}) {
    GameTree tree;
    tree.Write("LORD/3RDPARTY.DAT", "every other module\r\n");
    pid_t pid = fork();
    if (pid == 0) {
      platform::InstallInterruptCleanup();
      TextFile f;
      OpenForWriting(f, tree.Host("LORD/3RDPARTY.DAT"));
      for (int i = 0; i < 100; ++i) WriteText(f, "half written line\r\n");
      raise(sig);
      _exit(0);  // not reached: the signal ends the program
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(tree.Read("LORD/3RDPARTY.DAT"), "every other module\r\n");
    EXPECT_EQ(tree.List("LORD"), std::vector<std::string>{"3RDPARTY.DAT"});
  }
}

}  // namespace
}  // namespace orvtest
