// Only regular files on POSIX: whatever else stands under a file's name, or
// at the end of its links, is never read, replaced, appended to or deleted,
// and never makes the program wait. Reading it fails as for a missing file,
// the rest as for a file that may not be written.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system.h"
#include "tests/game_tree.h"
#include "textio/textfile.h"

namespace {

using orvtest::GameTree;

void Socket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

mode_t TypeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

TEST(OnlyRegularFiles, NeverReadWrittenOrDeleted) {
  struct Case {
    std::string what;
    std::function<void(const GameTree&, const std::string&)> make;
  } cases[] = {
      {"a FIFO",
       [](const GameTree&, const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0666), 0); }},
      {"a link to a FIFO",
       [](const GameTree& t, const std::string& p) {
         ASSERT_EQ(mkfifo(t.Host("PIPE").c_str(), 0666), 0);
         ASSERT_EQ(symlink("PIPE", p.c_str()), 0);
       }},
      {"a link to /dev/null",
       [](const GameTree&, const std::string& p) {
         ASSERT_EQ(symlink("/dev/null", p.c_str()), 0);
       }},
      {"a link to /dev/zero",
       [](const GameTree&, const std::string& p) {
         ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0);
       }},
      {"a socket", [](const GameTree&, const std::string& p) { Socket(p); }},
      {"a folder",
       [](const GameTree&, const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0777), 0); }},
      {"a link to a folder",
       [](const GameTree&, const std::string& p) { ASSERT_EQ(symlink("DOORS", p.c_str()), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    const std::string name = tree.Host("F.TXT");
    c.make(tree, name);
    if (::testing::Test::HasFatalFailure()) return;
    const mode_t type = TypeOf(name);
    const std::vector<std::string> listing = tree.List("");

    TextFile r;
    OpenForReading(r, name);
    int rc = TakeError();
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(platform::IsNotFound(rc)) << "reading fails as for a missing file: " << rc;

    TextFile w;
    OpenForWriting(w, name);
    rc = TakeError();
    EXPECT_NE(rc, 0);
    EXPECT_FALSE(platform::IsNotFound(rc))
        << "replacing fails as for a file that may not be written";
    if (rc == 0) {
      CloseFile(w);
      DropError();
    }

    TextFile a;
    OpenForAppending(a, name);
    rc = TakeError();
    EXPECT_NE(rc, 0);
    EXPECT_FALSE(platform::IsNotFound(rc))
        << "appending fails as for a file that may not be written";

    DeleteFile(name);
    rc = TakeError();
    EXPECT_NE(rc, 0);
    EXPECT_FALSE(platform::IsNotFound(rc))
        << "deleting fails as for a file that may not be written";

    EXPECT_EQ(TypeOf(name), type);
    EXPECT_EQ(tree.List(""), listing);
  }
}

// Files are opened not to block, which regular files ignore; a file system
// that holds a read to it anyway (shown here by a pipe that is still empty)
// gets a descriptor switched to blocking, and the read waits for its bytes.
TEST(OnlyRegularFiles, AReadRefusedForNotBlockingWaits) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(write(ends[1], "late", 4), 4);
  });
  char buf[8];
  std::size_t got = 0;
  EXPECT_EQ(platform::HostFiles().Read(ends[0], buf, sizeof buf, &got), 0);
  writer.join();
  EXPECT_EQ(std::string(buf, got), "late");
  EXPECT_EQ(fcntl(ends[0], F_GETFL) & O_NONBLOCK, 0);
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
