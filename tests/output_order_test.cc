// What the program says is out before it touches the next file, and a typed
// line without end takes no more memory than a short one; through pipes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/game_tree.h"
#include "tests/pty_session.h"

namespace orvtest {
namespace {

// Starts the tree's program with these words, its standard input from
// `in_fd` and its output into a new pipe whose reading end goes to *out_fd.
pid_t Start(const GameTree& tree, const std::vector<std::string>& args, int in_fd, int* out_fd) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    tree.ExecProgram(args);
  }
  close(out[1]);
  *out_fd = out[0];
  return pid;
}

TEST(OutputOrder, ReportLinesComeBeforeTheNextFileIsOpened) {
  // In the job's own order: the lines about 3RDPARTY.DAT are written before
  // LOGNOW.TXT is opened.
  GameTree tree;
  tree.Write(kList, "");
  tree.Write(kNews, "");
  TestSystem sys;
  ASSERT_EQ(tree.RunInProcess(sys, {"INSTALL"}), 0);
  std::size_t added = sys.trace.size();
  std::size_t news = sys.trace.size();
  for (std::size_t i = 0; i < sys.trace.size(); ++i) {
    const std::string& t = sys.trace[i];
    if (added == sys.trace.size() && t.starts_with("console Added to ")) added = i;
    if (news == sys.trace.size() && t.starts_with("open-append ") && t.ends_with("LOGNOW.TXT"))
      news = i;
  }
  ASSERT_LT(news, sys.trace.size());
  EXPECT_LT(added, news);
  // Both report lines are among what came before the open.
  int lines = 0;
  for (std::size_t i = added; i < news; ++i) lines += sys.trace[i] == "console \r\n";
  EXPECT_EQ(lines, 3);
}

TEST(OutputOrder, AFifoInTheNewsPlaceNeitherHoldsBackTheReportNorTheProgram) {
  // LOGNOW.TXT is a FIFO, which would keep a program that opened it waiting
  // for a reader: the program leaves it alone, and its report comes out whole.
  GameTree tree;
  tree.Write(kList, "");
  ASSERT_EQ(mkfifo(tree.Host(kNews).c_str(), 0666), 0);
  int null_in = open("/dev/null", O_RDONLY);
  int out = -1;
  pid_t pid = Start(tree, {"INSTALL"}, null_in, &out);
  close(null_in);
  ASSERT_GT(pid, 0);
  std::string said;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the program waited on the FIFO: " << said;
      break;
    }
    struct pollfd p = {out, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[4096];
    ssize_t n = read(out, buf, sizeof buf);
    if (n <= 0) break;
    said.append(buf, static_cast<std::size_t>(n));
  }
  close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(said.find("Added to "), std::string::npos) << said;
  EXPECT_NE(said.find("`0Orvelt\r\n"), std::string::npos) << said;
  // Nothing was written into the FIFO.
  int news = open(tree.Host(kNews).c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(news, 0);
  char buf[16];
  EXPECT_LE(read(news, buf, sizeof buf), 0);
  close(news);
}

// The log viewer into a pipe left non-blocking and read slowly, its input
// at an end from the first pause on: the pages go out whole and in their
// order, pauses between, however the pipe's room cuts the gathered writes;
// while the pipe is full the program sleeps.
TEST(OutputOrder, LogPagesWholeThroughANonBlockingPipeReadSlowly) {
  // Lines in CR LF, shown from where they lie, and lines in LF, each one
  // copied into the console's block.
  for (const char* end : {"\r\n", "\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    GameTree tree;
    std::string log;
    std::string shown = MenuScreen();
    for (int k = 1; k <= 30000; ++k) {
      std::string line =
          "Day " + std::to_string(k) + ": " + std::string(static_cast<std::size_t>(k % 83), '.');
      log += line + (k % 700 == 0 ? "\n" : end);  // now and then a line of its own
      shown += line + "\r\n";
      if (k % 20 == 0) shown += "-- Enter for more, Q to stop -- ";
    }
    shown += MenuScreen();
    tree.Write(std::string(kOrvelt) + "ORVELT.LOG", log);
    tree.Write("input", "V\n");
    int in = open(tree.Host("input").c_str(), O_RDONLY | O_CLOEXEC);
    int pipe_ends[2];
    ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
    fcntl(pipe_ends[1], F_SETFL, fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in, 0);
      dup2(pipe_ends[1], 1);  // the program's output keeps the flag
      tree.ExecProgram({});
    }
    close(in);
    close(pipe_ends[1]);
    const int out = pipe_ends[0];
    ASSERT_GT(pid, 0);
    // Once the pipe is full the program sleeps until there is room, in a
    // wait without a time limit, rather than trying again and again.
    EXPECT_TRUE(WaitReadAndWaiting(pid, 0)) << "the program never slept on the full pipe";
    std::string said;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGKILL);
        ADD_FAILURE() << "the viewer did not end";
        break;
      }
      struct pollfd p = {out, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[3000];
      ssize_t n = read(out, buf, sizeof buf);
      if (n == 0) break;
      if (n < 0) continue;
      said.append(buf, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(said == shown)
        << "the output differs from byte "
        << std::mismatch(said.begin(), said.end(), shown.begin(), shown.end()).first - said.begin()
        << " of " << shown.size();
  }
}

// The peak memory in KiB of the program at the menu, fed `bytes` bytes of x
// without a line end through a pipe.
long PeakWithLongLine(const GameTree& tree, std::size_t bytes) {
  int result[2];
  if (pipe(result) != 0) return -1;
  pid_t measurer = fork();
  if (measurer == 0) {
    // A process of its own, so that its children's peak is the program's.
    close(result[0]);
    int in[2];
    // Closed on exec, so that the program holds no writing end of its own
    // input and sees its end.
    if (pipe2(in, O_CLOEXEC) != 0) _exit(1);
    int out = -1;
    pid_t pid = Start(tree, {}, in[0], &out);
    close(in[0]);
    if (fork() == 0) {  // drains the program's output
      close(in[1]);
      char buf[4096];
      while (read(out, buf, sizeof buf) > 0) {
      }
      _exit(0);
    }
    close(out);
    std::string chunk(1 << 16, 'x');
    for (std::size_t done = 0; done < bytes; done += chunk.size()) {
      if (write(in[1], chunk.data(), chunk.size()) <= 0) break;
    }
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    struct rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    long peak = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
    if (write(result[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(result[1]);
  long peak = -1;
  if (read(result[0], &peak, sizeof peak) != sizeof peak) peak = -1;
  close(result[0]);
  int status = 0;
  waitpid(measurer, &status, 0);
  return peak;
}

TEST(BoundedInput, LineWithoutEndTakesNoMoreMemoryThanAShortOne) {
  GameTree tree;
  long small = PeakWithLongLine(tree, 64 << 10);
  long large = PeakWithLongLine(tree, 16 << 20);
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  // The kernel counts resident pages in batches: allow a little, far below
  // the 16 MB that a growing line would take.
  EXPECT_LT(large - small, 1024) << small << " KiB against " << large << " KiB";
}

}  // namespace
}  // namespace orvtest
