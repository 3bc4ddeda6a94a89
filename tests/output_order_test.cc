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
#include "tests/test_data.h"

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

constexpr char kPause[] = "-- Enter for more, Q to stop -- ";

// Starts the log viewer with its input at an end from the first pause on and
// its output into a pipe left non-blocking; the pipe's reading end goes to
// *out_fd.
pid_t StartViewer(const GameTree& tree, int* out_fd) {
  tree.Write("input", "V\n");
  int in = open(tree.Host("input").c_str(), O_RDONLY | O_CLOEXEC);
  int pipe_ends[2];
  if (in < 0 || pipe2(pipe_ends, O_CLOEXEC) != 0) return -1;
  fcntl(pipe_ends[1], F_SETFL, fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(pipe_ends[1], 1);  // the program's output keeps the flag
    tree.ExecProgram({});
  }
  close(in);
  close(pipe_ends[1]);
  *out_fd = pipe_ends[0];
  return pid;
}

// Reads the pipe slowly to its end, which the program's exit brings, and
// waits for the program: what it said, or a failure after 60 s.
std::string DrainSlowly(int out, pid_t pid) {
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
  return said;
}

// What the viewer shows of a log: each line by the line rules with CR LF,
// and a pause after every twentieth.
std::string Shown(std::string_view log) {
  std::string shown;
  std::vector<std::string> lines = ModelLines(log);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    shown += lines[k] + "\r\n";
    if ((k + 1) % 20 == 0) shown += kPause;
  }
  return shown;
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
    int out = -1;
    pid_t pid = StartViewer(tree, &out);
    ASSERT_GT(pid, 0);
    // Once the pipe is full the program sleeps until there is room, in a
    // wait without a time limit, rather than trying again and again.
    EXPECT_TRUE(WaitReadAndWaiting(pid, 0)) << "the program never slept on the full pipe";
    std::string said = DrainSlowly(out, pid);
    EXPECT_TRUE(said == shown)
        << "the output differs from byte "
        << std::mismatch(said.begin(), said.end(), shown.begin(), shown.end()).first - said.begin()
        << " of " << shown.size();
  }
}

// The log changed while the viewer shows it, as the game may write it then:
// made longer, or cut short ahead of the viewer's reading or behind it. The
// viewer shows what the line rules make of the bytes it read, the last line
// cut where the log was, and ends. The log is much longer than the viewer
// reads at once, and it is changed while the viewer waits for room in the
// pipe, early in it.
TEST(OutputOrder, LogThatGrowsOrIsCutShortWhileShown) {
  std::string log;
  for (int k = 1; k <= 60000; ++k) {
    log += "Day " + std::to_string(k) + ": " + std::string(static_cast<std::size_t>(k % 83), '.') +
           (k % 900 == 0 ? "\n" : "\r\n");  // now and then a line of its own
  }
  std::string added;
  for (int k = 1; k <= 3000; ++k) added += "Added " + std::to_string(k) + "\r\n";
  const std::size_t kGrows = std::string::npos;
  struct Case {
    const char* what;
    std::size_t length;  // the log's length once changed; kGrows: `added` is appended
    bool read_to_there;  // the viewer reads all of it: it is still ahead
  } cases[] = {
      {"grows", kGrows, true},
      {"cut short ahead, inside a line", log.size() - 100003, true},
      {"cut short behind, inside a line", 70001, false},
      {"cut to nothing", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    const std::string path = tree.Host(std::string(kOrvelt) + "ORVELT.LOG");
    tree.Write(std::string(kOrvelt) + "ORVELT.LOG", log);
    int out = -1;
    pid_t pid = StartViewer(tree, &out);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitReadAndWaiting(pid, 0)) << "the viewer never waited for room";
    std::string now = log;
    if (c.length == kGrows) {
      int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      ASSERT_EQ(write(fd, added.data(), added.size()), static_cast<ssize_t>(added.size()));
      close(fd);
      now += added;
    } else {
      ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(c.length)), 0);
      now.resize(c.length);
    }
    std::string said = DrainSlowly(out, pid);
    ASSERT_EQ(said.rfind(MenuScreen(), 0), 0u);
    ASSERT_GE(said.size(), 2 * MenuScreen().size());
    ASSERT_EQ(said.substr(said.size() - MenuScreen().size()), MenuScreen());
    const std::string shown =
        said.substr(MenuScreen().size(), said.size() - 2 * MenuScreen().size());
    if (c.read_to_there) {
      EXPECT_TRUE(shown == Shown(now))
          << "shown " << shown.size() << " bytes of " << Shown(now).size();
    } else {
      // The bytes read before the cut: the lines of the log up to where a
      // read of it ended, the last of them maybe cut there.
      const std::string whole = Shown(log);
      std::size_t same =
          std::mismatch(shown.begin(), shown.end(), whole.begin(), whole.end()).first -
          shown.begin();
      const std::string rest = shown.substr(same);
      EXPECT_TRUE(rest.empty() || rest == "\r\n" || rest == std::string("\r\n") + kPause)
          << "shown differs from byte " << same << " of " << shown.size();
      EXPECT_GT(shown.size(), std::size_t{1} << 16)
          << "the viewer had read more than the pipe holds";
    }
  }
}

// A log that grows while the viewer waits at a pause, after the read that
// reached its end: the lines added come after the reply, as the file's
// end is looked for again at each read.
TEST(OutputOrder, LinesAddedWhileThePauseWaitsAreShown) {
  GameTree tree;
  const std::string rel = std::string(kOrvelt) + "ORVELT.LOG";
  tree.Write(rel, Numbered(25));
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  int out = -1;
  pid_t pid = Start(tree, {}, in[0], &out);
  close(in[0]);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(write(in[1], "V\n", 2), 2);
  // The menu's read, then the pause's: the log was read to its end before.
  ASSERT_TRUE(WaitReadAndWaiting(pid, 1)) << "the viewer never waited at its pause";
  int fd = open(tree.Host(rel).c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(write(fd, "L26\r\nL27\r\n", 10), 10);
  close(fd);
  ASSERT_EQ(write(in[1], "\n", 1), 1);
  close(in[1]);
  std::string said = DrainSlowly(out, pid);
  std::string lines = Numbered(27);
  EXPECT_EQ(said, MenuScreen() + lines.substr(0, lines.find("L21")) + kPause +
                      lines.substr(lines.find("L21")) + MenuScreen());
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
