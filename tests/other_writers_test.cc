// Other programs using the same files at the same time: a writer that
// changes 3RDPARTY.DAT between the program's read and its rename, a lock
// that another program holds, and real processes racing the real program:
// two installs at once, two saves of ORVELT.CFG at once, (on POSIX)
// appenders, (on Windows) a program that holds the file being replaced open,
// and a replacement stopped at each of its steps.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/system.h"
#include "tests/game_tree.h"
#include "tests/test_data.h"
#include "textio/file_lock.h"

#ifdef _WIN32
#include "tests/win_process.h"
#endif

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/syscall_trace.h"
#endif

namespace orvtest {
namespace {

const std::string kEntry = std::string(kDosOrvelt) + "ORVELT.EXE * " + std::string(kDosLord);
const std::string kName = "`%Brackenmor's `0Orvelt";
const std::string kOurPair = kEntry + "\r\n" + kName + "\r\n";
const std::string kAnnounced(kNewsLines);
const std::string kAdded = "Added to " + kDosList + ":\r\n  " + kEntry + "\r\n  " + kName + "\r\n";
const std::string kAlreadyIn = "Brackenmor's Orvelt is already in " + kDosList + ".\r\n";
const std::string kRemoved =
    "Removed from " + kDosList + ".  Its files and ORVELT.DAT are still here.\r\n";
const std::string kNotIn = "The orvelt is not in " + kDosList + ".\r\n";
const std::string kCannotWrite = "Cannot write " + kDosList + ".\r\n";

// Another module's pair of lines.
std::string OtherPair(int i) {
  return "C:\\DOORS\\MOD" + std::to_string(i) +
         "\\START.EXE * C:\\DOORS\\LORD\\\r\n`2Module number " + std::to_string(i) + "\r\n";
}

std::string Others(int from, int to) {
  std::string s;
  for (int i = from; i < to; ++i) s += OtherPair(i);
  return s;
}

// What another program does to the list between the job's read and its
// rename, and what the job must then leave.
struct Race {
  const char* name;
  std::vector<std::string> args;
  std::string list_before;
  int changes;         // how many of the job's saves find the list changed
  std::string change;  // appended by the other program each time
  bool by_rename;      // the other program replaces the file rather than appends
  std::string out;
  int code;
  std::string list_after;
  std::string news_after;
};

TEST(OtherWriters, ChangeBetweenReadAndRenameIsKept) {
  const std::string old_news = "Today's news\r\n";
  const Race races[] = {
      {"install, another module appended",
       {"INSTALL"},
       Others(0, 3),
       1,
       OtherPair(7),
       false,
       kAdded,
       0,
       Others(0, 3) + OtherPair(7) + kOurPair,
       old_news + kAnnounced},
      {"install, the list replaced by rename",
       {"INSTALL"},
       Others(0, 3),
       1,
       OtherPair(7),
       true,
       kAdded,
       0,
       Others(0, 3) + OtherPair(7) + kOurPair,
       old_news + kAnnounced},
      {"install, another install got there first",
       {"INSTALL"},
       Others(0, 3),
       1,
       kOurPair,
       false,
       kAlreadyIn,
       0,
       Others(0, 3) + kOurPair,
       old_news},
      {"install, changed at every try",
       {"INSTALL"},
       Others(0, 3),
       99,
       OtherPair(7),
       false,
       kCannotWrite,
       1,
       Others(0, 3) + OtherPair(7) + OtherPair(7) + OtherPair(7) + OtherPair(7) + OtherPair(7),
       old_news},
      {"uninstall, another module appended",
       {"UNINSTALL"},
       Others(0, 2) + kOurPair + Others(2, 3),
       2,
       OtherPair(8),
       false,
       kRemoved,
       0,
       Others(0, 3) + OtherPair(8) + OtherPair(8),
       old_news},
      {"uninstall, another uninstall got there first",
       {"UNINSTALL"},
       Others(0, 1) + kOurPair,
       1,
       "",
       true,
       kNotIn,
       0,
       Others(0, 1),
       old_news},
  };
  for (const Race& race : races) {
    SCOPED_TRACE(race.name);
    GameTree tree;
    tree.Write(kList, race.list_before);
    tree.Write(kNews, old_news);
    TestSystem sys;
    int changes = 0;
    // The other program acts when the job creates its new list, after the
    // read and before the rename.
    sys.fault = [&](const Call& c) {
      if (c.op != Op::kCreate || c.name.find("3RDPARTY") == std::string::npos ||
          changes == race.changes)
        return 0;
      ++changes;
      std::string now = tree.Read(kList);
      if (race.change.empty()) {  // the other program removed our pair
        now.erase(now.find(kOurPair), kOurPair.size());
      } else {
        now += race.change;
      }
#ifndef _WIN32
      // Windows renames over no file that is open, as the list is while the
      // job holds its lock: there the other program writes it in place.
      if (race.by_rename) {
        tree.Write(kList + ".other", now);
        std::rename(tree.Host(kList + ".other").c_str(), tree.Host(kList).c_str());
        return 0;
      }
#endif
      tree.Write(kList, now);
      return 0;
    };
    int code = tree.RunInProcess(sys, race.args);
    EXPECT_EQ(sys.output, race.out);
    EXPECT_EQ(code, race.code);
    EXPECT_EQ(tree.Read(kList), race.list_after);
    EXPECT_EQ(tree.Read(kNews), race.news_after);
    EXPECT_EQ(tree.List(kLord), (std::vector<std::string>{"3RDPARTY.DAT", "IGMS", "LOGNOW.TXT"}));
  }
}

// The list was there to read: what failed is its change.
TEST(OtherWriters, LockHeldByAnotherFailsAsUnwritable) {
  struct Case {
    const char* name;
    std::string locked;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"install", kList, {"INSTALL"}, "Cannot write " + kDosList + ".\r\n"},
      {"uninstall", kList, {"UNINSTALL"}, "Cannot write " + kDosList + ".\r\n"},
      {"DEFAULTS", kCfg, {"DEFAULTS"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    const std::string list = Others(0, 2) + kOurPair;
    const std::string cfg = "; hand-made\r\n";
    tree.Write(kList, list);
    tree.Write(kCfg, cfg);
    TestSystem sys;
    sys.lock_wait_ms = 0;
    // Locks of one file taken through different opens exclude one another
    // even within one process, as between processes.
#ifndef _WIN32
    setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
#endif
    platform::FileId held = platform::kNoFile;
    platform::FileStamp stamp;
    ASSERT_EQ(platform::HostFiles().LockFile(tree.Dos(c.locked), 0, &held, &stamp), 0);
    ASSERT_NE(held, platform::kNoFile);
    EXPECT_EQ(tree.RunInProcess(sys, c.args), 1);
    EXPECT_EQ(sys.output, c.out);
    EXPECT_EQ(tree.Read(kList), list);
    if (c.locked == kCfg) {
      EXPECT_EQ(tree.Read(kCfg), cfg);
    }
    platform::HostFiles().UnlockFile(held);
    TestSystem again;
    again.lock_wait_ms = 0;
    EXPECT_EQ(tree.RunInProcess(again, c.args), 0) << "once the lock is let go";
  }
}

// The program started in a tree with its console going to a file of its own,
// so that several can run at once: each waits until its gate opens.

// The program's path and its console's files, the input written.
struct Launch {
  std::string program;
  std::string in_path;
  std::string out_path;
};

Launch Prepare(const GameTree& tree, const std::string& input, int number) {
  tree.Write(".in" + std::to_string(number), input);
  return {tree.Host(std::string(kOrvelt) + std::string(kProgram)),
          tree.Host(".in" + std::to_string(number)), tree.Host(".out" + std::to_string(number))};
}

#ifdef _WIN32

struct Started {
  HANDLE process = nullptr;
  std::string out_path;
};

// Programs started suspended, resumed together.
class Gate {
 public:
  Gate() = default;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate() { Open(); }
  void Hold(HANDLE thread) { threads_.push_back(thread); }
  void Open() {
    for (HANDLE t : threads_) {
      ResumeThread(t);
      CloseHandle(t);
    }
    threads_.clear();
  }

 private:
  std::vector<HANDLE> threads_;
};

// Starts `line` as a process with the given standard input and output;
// false when it can't be started.
bool Spawn(const char* program, const std::string& line, HANDLE in, HANDLE out, DWORD flags,
           PROCESS_INFORMATION* pi) {
  return StartProcess(program, line, in, out, GetStdHandle(STD_ERROR_HANDLE), flags, nullptr, pi);
}

Started Start(const GameTree& tree, const std::vector<std::string>& args, const std::string& input,
              Gate& gate, int number) {
  Launch l = Prepare(tree, input, number);
  Started s;
  s.out_path = l.out_path;
  std::string line = "\"" + l.program + "\"";
  for (const std::string& a : args) line += " " + a;
  HANDLE in = OpenInherited(l.in_path, GENERIC_READ, OPEN_EXISTING);
  HANDLE out = OpenInherited(l.out_path, GENERIC_WRITE, CREATE_ALWAYS);
  PROCESS_INFORMATION pi{};
  if (Spawn(l.program.c_str(), line, in, out, CREATE_SUSPENDED, &pi)) {
    s.process = pi.hProcess;
    gate.Hold(pi.hThread);
  }
  CloseHandle(in);
  CloseHandle(out);
  return s;
}

RunResult Finish(const GameTree& tree, const Started& s) {
  RunResult r;
  if (s.process == nullptr) return r;
  WaitForSingleObject(s.process, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(s.process, &code)) r.code = static_cast<int>(code);
  CloseHandle(s.process);
  r.out = tree.Read(s.out_path.substr(tree.root().size() + 1));
  return r;
}

#else

struct Started {
  pid_t pid = -1;
  std::string out_path;
};

// Programs that wait until the pipe reads end of file, once both its ends
// are closed here.
class Gate {
 public:
  Gate() {
    if (pipe(fds_) != 0) fds_[0] = fds_[1] = -1;
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate() { Open(); }
  int read_end() const { return fds_[0]; }
  int write_end() const { return fds_[1]; }
  void Open() {
    for (int& fd : fds_) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

 private:
  int fds_[2];
};

Started Start(const GameTree& tree, const std::vector<std::string>& args, const std::string& input,
              Gate& gate, int number) {
  Launch l = Prepare(tree, input, number);
  Started s;
  s.out_path = l.out_path;
  const std::string& program = l.program;
  std::string drives = "C=" + tree.root();
  s.pid = fork();
  if (s.pid == 0) {
    close(gate.write_end());
    char byte;
    while (read(gate.read_end(), &byte, 1) > 0) {
    }
    close(gate.read_end());
    int in = open(l.in_path.c_str(), O_RDONLY);
    int out = open(s.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    setenv("DOS_DRIVES", drives.c_str(), 1);
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  return s;
}

RunResult Finish(const GameTree& tree, const Started& s) {
  int status = 0;
  waitpid(s.pid, &status, 0);
  RunResult r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = tree.Read(s.out_path.substr(tree.root().size() + 1));
  return r;
}

#endif

#ifndef _WIN32

// Appends `bytes` to the file in one write. With `lock`, as a tool that
// keeps the convention: the file's record lock first, then a look that the
// name still leads to the locked file (its last holder may have replaced it).
void AppendOnce(const std::string& path, const std::string& bytes, bool lock) {
  for (;;) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) _exit(2);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (lock && fcntl(fd, F_SETLKW, &fl) != 0) _exit(3);
    struct stat locked, named;
    if (lock && (fstat(fd, &locked) != 0 || stat(path.c_str(), &named) != 0 ||
                 locked.st_ino != named.st_ino)) {
      close(fd);
      continue;
    }
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(4);
    close(fd);
    return;
  }
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at) + "<no line end>");
      break;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

const std::string kNewsLine1 = kAnnounced.substr(0, kAnnounced.find("\r\n"));
const std::string kNewsLine2 =
    kAnnounced.substr(kAnnounced.find("\r\n") + 2, kAnnounced.size() - kAnnounced.find("\r\n") - 4);

TEST(OtherWriters, AppenderLosesNoPairWhileInstallingAndUninstalling) {
  constexpr int kPairs = 110;  // with our pair, within the 250 lines a list may hold
  for (bool writer_locks : {true, false}) {
    SCOPED_TRACE(writer_locks ? "the writer takes the lock" : "the writer takes no lock");
    GameTree tree;
    tree.Write(kList, Others(1000, 1003));
    tree.Write(kNews, "");
    std::string list_path = tree.Host(kList);
    std::string news_path = tree.Host(kNews);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t writer = fork();
    if (writer == 0) {
      close(pipe_fds[0]);
      for (int i = 0; i < kPairs; ++i) {
        AppendOnce(list_path, OtherPair(i), writer_locks);
        AppendOnce(news_path, "`2News number " + std::to_string(i) + "\r\n", writer_locks);
        usleep(2000);  // spreads the appends over the program's runs
      }
      _exit(0);
    }
    close(pipe_fds[1]);
    // The program alternates between install and uninstall until the writer
    // is done and an uninstall has run on the finished list. A run that
    // found the list changed at every try gives up as for a list it cannot
    // write, and leaves the list to the writer.
    int runs = 0;
    int added = 0;
    int gave_up = 0;
    bool writer_done = false;
    bool finished = false;
    int status = 0;
    while (!finished) {
      bool install = runs % 2 == 0;
      bool after_writer = writer_done;
      RunResult r = tree.Run({install ? "INSTALL" : "UNINSTALL"});
      ++runs;
      if (r.out == kCannotWrite && r.code == 1) {
        ++gave_up;
      } else if (install) {
        EXPECT_TRUE(r.code == 0 && (r.out == kAdded || r.out == kAlreadyIn))
            << r.code << " " << r.out;
        added += r.out == kAdded;
      } else {
        EXPECT_TRUE(r.code == 0 && (r.out == kRemoved || r.out == kNotIn))
            << r.code << " " << r.out;
        finished = after_writer && r.code == 0;
      }
      if (!writer_done && waitpid(writer, &status, WNOHANG) == writer) writer_done = true;
      if (::testing::Test::HasFailure()) break;
    }
    if (!writer_done) waitpid(writer, &status, 0);
    close(pipe_fds[0]);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A writer that keeps the convention loses nothing: every pair is there
    // once, in the writer's order, and the last uninstall took our own pair
    // out. One that takes no lock can still lose an append that lands after
    // the program's last look at the file and before its rename; the pairs
    // that are there are whole and in order all the same.
    std::string list = tree.Read(kList);
    if (writer_locks) {
      EXPECT_EQ(list, Others(1000, 1003) + Others(0, kPairs));
    } else {
      ASSERT_TRUE(list.starts_with(Others(1000, 1003)));
      std::string rest = list.substr(Others(1000, 1003).size());
      int kept = 0;
      for (int i = 0; i < kPairs && !rest.empty(); ++i) {
        if (!rest.starts_with(OtherPair(i))) continue;
        rest.erase(0, OtherPair(i).size());
        ++kept;
      }
      EXPECT_EQ(rest, "") << "lines that are not whole pairs in the writer's order";
      std::printf("%d of %d pairs kept beside a writer that takes no lock\n", kept, kPairs);
    }
    // Each announcement is its two lines together, never cut into.
    std::vector<std::string> news = Lines(tree.Read(kNews));
    int next = 0;
    int announced = 0;
    for (std::size_t k = 0; k < news.size(); ++k) {
      if (news[k] == kNewsLine1 && k + 1 < news.size() && news[k + 1] == kNewsLine2) {
        ++announced;
        ++k;
        continue;
      }
      EXPECT_EQ(news[k], "`2News number " + std::to_string(next)) << "line " << k + 1;
      ++next;
    }
    EXPECT_EQ(next, kPairs);
    EXPECT_EQ(announced, added);
    EXPECT_EQ(tree.List(kLord), (std::vector<std::string>{"3RDPARTY.DAT", "IGMS", "LOGNOW.TXT"}));
    std::printf("%d runs of the program beside %d appended pairs, %d gave up\n", runs, kPairs,
                gave_up);
  }
}

#endif  // !_WIN32

TEST(OtherWriters, TwoInstallsAtOnceAddOneEntryAndAnnounceOnce) {
  GameTree tree;
  tree.Write(kCfg, "");  // replaced by the defaults by whichever install comes first
#ifdef _WIN32
  constexpr int kRounds = 30;  // each round two programs under Wine
#else
  constexpr int kRounds = 100;
#endif
  for (int round = 0; round < kRounds; ++round) {
    tree.Write(kList, Others(0, 5));
    tree.Write(kNews, "Old news\r\n");
    Gate gate;
    Started a = Start(tree, {"INSTALL"}, "", gate, 1);
    Started b = Start(tree, {"INSTALL"}, "", gate, 2);
    gate.Open();  // both start now
    RunResult ra = Finish(tree, a);
    RunResult rb = Finish(tree, b);
    std::string where = "round " + std::to_string(round);
    EXPECT_EQ(ra.code, 0) << where;
    EXPECT_EQ(rb.code, 0) << where;
    EXPECT_TRUE((ra.out == kAdded && rb.out == kAlreadyIn) ||
                (ra.out == kAlreadyIn && rb.out == kAdded))
        << where << ":\n"
        << ra.out << "---\n"
        << rb.out;
    EXPECT_EQ(tree.Read(kList), Others(0, 5) + kOurPair) << where;
    EXPECT_EQ(tree.Read(kNews), "Old news\r\n" + kAnnounced) << where;
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(OtherWriters, TwoSettingsSavesAtOnceEachLeaveAWholeFile) {
  GameTree tree;
  // The defaults as DEFAULTS writes them, and the same with the idle time
  // set in the editor.
  ASSERT_EQ(tree.Run({"DEFAULTS"}).code, 0);
  const std::string defaults = tree.Read(kCfg);
  const std::string edit = "C\n300\n" + std::string(32, '\n') + "Q\n";
  ASSERT_EQ(tree.Run({}, edit).code, 0);
  const std::string edited = tree.Read(kCfg);
  ASSERT_NE(edited, defaults);
  for (int round = 0; round < 50; ++round) {
    tree.Write(kCfg, defaults);
    Gate gate;
    Started a = Start(tree, {}, edit, gate, 1);
    Started b = Start(tree, {"DEFAULTS"}, "", gate, 2);
    gate.Open();
    RunResult ra = Finish(tree, a);
    RunResult rb = Finish(tree, b);
    std::string where = "round " + std::to_string(round);
    EXPECT_EQ(ra.code, 0) << where;
    EXPECT_NE(ra.out.find("Saved ORVELT.CFG."), std::string::npos) << where;
    EXPECT_EQ(rb.code, 0) << where << rb.out;
    std::string now = tree.Read(kCfg);
    EXPECT_TRUE(now == defaults || now == edited) << where << ":\n" << now;
    EXPECT_EQ(tree.List(kOrvelt), WithProgram({"ORVELT.CFG"})) << where;
    if (::testing::Test::HasFailure()) return;
  }
}

#ifdef _WIN32

// Another program that holds a file of the tree open without sharing its
// deletion, as a virus scanner or LORD may, for `ms` milliseconds from the
// moment this returns.
class Holder {
 public:
  Holder(const GameTree& tree, std::string_view rel, int ms, bool alone = false) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) return;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    std::string line =
        std::string(ORV_HOLD_FILE) + " \"" + tree.Host(rel) + "\" " + std::to_string(ms);
    if (alone) line += " alone";
    PROCESS_INFORMATION pi{};
    if (Spawn(ORV_HOLD_FILE, line, GetStdHandle(STD_INPUT_HANDLE), write_end, 0, &pi)) {
      process_ = pi.hProcess;
      CloseHandle(pi.hThread);
    }
    CloseHandle(write_end);
    char said[5] = {};
    DWORD got = 0;
    held_ = process_ != nullptr && ReadFile(read_end, said, sizeof said, &got, nullptr) && got == 5;
    CloseHandle(read_end);
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  ~Holder() {
    if (process_ == nullptr) return;
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  bool held() const { return held_; }

 private:
  HANDLE process_ = nullptr;
  bool held_ = false;
};

// The names in a folder of the tree that end in ".tmp", in any case.
std::vector<std::string> Temps(const GameTree& tree, std::string_view rel) {
  std::vector<std::string> temps;
  for (const std::string& name : tree.List(rel)) {
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    if (lower.ends_with(".tmp")) temps.push_back(name);
  }
  return temps;
}

// A scanner's short hold on the file being replaced is waited out; one that
// outlasts the wait for a lock fails the job with the old file whole.
TEST(OtherWriters, AHolderOfTheFileIsWaitedOut) {
  std::string defaults;
  {
    GameTree reference;
    ASSERT_EQ(reference.Run({"DEFAULTS"}).code, 0);
    defaults = reference.Read(kCfg);
  }
  const std::string hand_made = "; hand-made\r\n";
  const std::string wrote = "Wrote " + std::string(kDosOrvelt) + "ORVELT.CFG\r\n";
  struct Case {
    const char* name;
    std::string held;  // the file held open
    int hold_ms;
    std::vector<std::string> args;
    std::string list_before;
    std::string cfg_before;
    std::string out;
    int code;
    std::string list_after;
    std::string cfg_after;
    bool alone = false;  // held sharing nothing, not even reading
  };
  const Case cases[] = {
      {"install, held for 1 s",
       kList,
       1000,
       {"INSTALL"},
       Others(0, 2),
       defaults,
       kAdded,
       0,
       Others(0, 2) + kOurPair,
       defaults},
      {"install, held for 10 s",
       kList,
       10000,
       {"INSTALL"},
       Others(0, 2),
       defaults,
       kCannotWrite,
       1,
       Others(0, 2),
       defaults},
      {"uninstall, held for 1 s",
       kList,
       1000,
       {"UNINSTALL"},
       kOurPair,
       defaults,
       kRemoved,
       0,
       "",
       defaults},
      {"DEFAULTS, held for 1 s",
       kCfg,
       1000,
       {"DEFAULTS"},
       Others(0, 2),
       hand_made,
       wrote,
       0,
       Others(0, 2),
       defaults},
      {"DEFAULTS, held for 10 s",
       kCfg,
       10000,
       {"DEFAULTS"},
       Others(0, 2),
       hand_made,
       "",
       1,
       Others(0, 2),
       hand_made},
      // A file opened sharing nothing, as by a program putting its own file
      // in place: reading ORVELT.CFG at start and appending the news wait
      // for it too; ORVELT.CFG that cannot be read in time ends INSTALL.
      {"install, ORVELT.CFG held alone for 1 s",
       kCfg,
       1000,
       {"INSTALL"},
       Others(0, 2),
       defaults,
       kAdded,
       0,
       Others(0, 2) + kOurPair,
       defaults,
       true},
      {"install, ORVELT.CFG held alone for 10 s",
       kCfg,
       10000,
       {"INSTALL"},
       Others(0, 2),
       defaults,
       "",
       1,
       Others(0, 2),
       defaults,
       true},
      {"install, LOGNOW.TXT held alone for 1 s",
       kNews,
       1000,
       {"INSTALL"},
       Others(0, 2),
       defaults,
       kAdded,
       0,
       Others(0, 2) + kOurPair,
       defaults,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    tree.Write(kList, c.list_before);
    tree.Write(kCfg, c.cfg_before);
    tree.Write(kNews, "Old news\r\n");
    RunResult r;
    {
      Holder holder(tree, c.held, c.hold_ms, c.alone);
      ASSERT_TRUE(holder.held());
      r = tree.Run(c.args);
    }  // the holder has let go before the files are looked at
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(tree.Read(kList), c.list_after);
    EXPECT_EQ(tree.Read(kCfg), c.cfg_after);
    // The opening is announced exactly when the module is added.
    EXPECT_EQ(tree.Read(kNews), "Old news\r\n" + (r.out == kAdded ? kAnnounced : ""));
    EXPECT_EQ(Temps(tree, kLord), std::vector<std::string>{});
    EXPECT_EQ(Temps(tree, kOrvelt), std::vector<std::string>{});
  }
}

// A replacement stopped at each of its steps (the process ended there, as by
// a kill) leaves the old file or the new one whole under the name, and the
// next run that replaces the file leaves no temporary file behind.
TEST(OtherWriters, AReplacementStoppedAtEachStep) {
  struct Case {
    const char* step;
    bool new_in_place;
  } cases[] = {
      {"created", false},  {"written", false}, {"closed", false},
      {"renaming", false}, {"renamed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    GameTree tree;
    tree.Write(kList, Others(0, 2));
    tree.Write(".new", Others(0, 3));
    const std::string line = std::string(ORV_REPLACE_STEPS) + " \"" + tree.Host(kList) + "\" \"" +
                             tree.Host(".new") + "\" " + c.step;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(Spawn(ORV_REPLACE_STEPS, line, GetStdHandle(STD_INPUT_HANDLE),
                      GetStdHandle(STD_OUTPUT_HANDLE), 0, &pi));
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 9u) << "stopped where asked";
    const std::string now = c.new_in_place ? Others(0, 3) : Others(0, 2);
    EXPECT_EQ(tree.Read(kList), now);

    RunResult r = tree.Run({"INSTALL"});
    EXPECT_EQ(r.out, kAdded);
    EXPECT_EQ(tree.Read(kList), now + kOurPair);
    EXPECT_EQ(tree.List(kLord), (std::vector<std::string>{"3RDPARTY.DAT", "IGMS"}));
  }
}

// A LORD folder in one of the system's device forms reaches the files, but
// no DOS program can use it: INSTALL refuses its name, UNINSTALL refuses it
// as a folder that holds no list, and nothing changes. The plain form of the
// same folder works.
TEST(OtherWriters, DeviceFormsOfTheLordFolderAreRefused) {
  GameTree tree;
  const std::string lord = tree.DosLord();  // ends in a backslash
  std::string forward = lord;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  tree.Write(kList, Others(0, 2));
  tree.Write(kNews, "Old news\r\n");
  for (const std::string& folder :
       {"\\\\?\\" + lord, "\\\\.\\" + lord, "\\??\\" + lord, "//?/" + forward, "//./" + forward}) {
    SCOPED_TRACE(folder);
    // A folder that ends in a slash still gets its backslash.
    const std::string normal = folder.back() == '\\' ? folder : folder + "\\";
    const std::string list = normal + "3RDPARTY.DAT";
    RunResult install = tree.Run({"INSTALL", folder});
    EXPECT_EQ(install.out, normal + " holds a character that LORD cannot use.\r\n");
    EXPECT_EQ(install.code, 1);
    RunResult uninstall = tree.Run({"UNINSTALL", folder});
    EXPECT_EQ(uninstall.out, "Cannot read " + list + ".\r\n");
    EXPECT_EQ(uninstall.code, 1);
    EXPECT_EQ(tree.Read(kList), Others(0, 2));
    EXPECT_EQ(tree.Read(kNews), "Old news\r\n");
  }
  RunResult plain = tree.Run({"INSTALL", lord});
  EXPECT_EQ(plain.out, kAdded);
  EXPECT_EQ(plain.code, 0);
}

#else

// A lock that another program holds on the list is waited for: one let go
// after a second lets the job go on; one held on fails the job after its
// wait, while the other program still holds it. A job that kept waiting
// would be ended by an alarm after 20 seconds.
TEST(OtherWriters, LockHeldElsewhereIsWaitedForAWhile) {
  struct Case {
    const char* name;
    bool let_go;
    int code;
    std::string out;
    std::string list_after;
  } cases[] = {
      {"let go after a second", true, 0, kAdded, Others(0, 2) + kOurPair},
      {"held on", false, 1, "Cannot write " + kDosList + ".\r\n", Others(0, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    tree.Write(kList, Others(0, 2));
    int locked[2], go[2];
    ASSERT_EQ(pipe(locked), 0);
    ASSERT_EQ(pipe(go), 0);
    const std::string path = tree.Host(kList);
    pid_t holder = fork();
    if (holder == 0) {
      close(go[1]);
      if (LockAsAnotherProgram(path) < 0) _exit(2);
      char byte = 1;
      if (write(locked[1], &byte, 1) != 1) _exit(3);
      if (c.let_go) {
        sleep(1);
      } else {
        while (read(go[0], &byte, 1) > 0) {
        }  // until the test closes its end
      }
      _exit(0);
    }
    close(go[0]);
    close(locked[1]);
    char byte = 0;
    ASSERT_EQ(read(locked[0], &byte, 1), 1);
    RunResult r = tree.Run({"INSTALL"}, "", [] { alarm(20); });
    int status = 0;
    if (!c.let_go) {
      EXPECT_EQ(waitpid(holder, &status, WNOHANG), 0) << "the job ended with the lock still held";
    }
    close(go[1]);
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(locked[0]);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(tree.Read(kList), c.list_after);
  }
}

// Another program holds the list's lock. Held on, the lock is waited for
// 5 seconds in pauses of 10 ms, then given up. Each time the program pauses,
// the other program may put a new list of its own in its place, locked, and
// let the old one go: then the program finds the name's new file after each
// wait and tries again, a hundred times, then gives up. Either way it
// leaves the list as the other program left it. The pauses are seen by the
// tracer, which holds the program at each while the other program acts.
TEST(OtherWriters, ALockHeldElsewhereIsWaitedForInPausesThenGivenUp) {
  struct Case {
    const char* what;
    bool replaced;  // a new list at every pause
    int pauses;
    const char* why;  // after the list's host path, on standard error
  } cases[] = {
      {"held on", false, 500, ": another program held its lock for the whole wait\n"},
      {"a new list at every pause", true, 100,
       ": another program put a new file in its place each time its lock was had\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    const std::string list = tree.Host(kList);
    const std::string next = tree.Host(std::string(kLord) + "NEXT.DAT");
    std::string last = Others(0, 2);
    tree.Write(kList, last);
    int held = LockAsAnotherProgram(list);
    ASSERT_GE(held, 0);
    int pauses = 0;
    Trace t = TraceProgram(tree, {"INSTALL"}, [&](long nr) {
#ifdef SYS_nanosleep
      if (nr == SYS_nanosleep) nr = SYS_clock_nanosleep;
#endif
      if (nr != SYS_clock_nanosleep) return;
      ++pauses;
      if (!c.replaced) return;
      last = Others(0, 1 + pauses % 3);
      tree.Write(std::string(kLord) + "NEXT.DAT", last);
      int locked = LockAsAnotherProgram(next);
      if (locked < 0 || rename(next.c_str(), list.c_str()) != 0) ADD_FAILURE() << pauses;
      close(held);
      held = locked;
    });
    close(held);
    if (!t.traced) GTEST_SKIP() << "no process may trace its child here";
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.code, 1);
    EXPECT_EQ(pauses, c.pauses);
    EXPECT_EQ(t.err, "orvecfg: " + list + c.why);
    EXPECT_EQ(tree.Read(kList), last);
    EXPECT_EQ(tree.List(kLord), (std::vector<std::string>{"3RDPARTY.DAT", "IGMS"}));
  }
}

// The lock itself, on the host system: what can be locked, and a lock taken
// again when its last holder replaced the file.
class FileLocks : public ::testing::Test {
 protected:
  void SetUp() override { setenv("DOS_DRIVES", ("C=" + tree_.root()).c_str(), 1); }
  std::string Dos(const std::string& rel) const { return tree_.Dos(rel); }
  ino_t Inode(const std::string& rel) const {
    struct stat st;
    return stat(tree_.Host(rel).c_str(), &st) == 0 ? st.st_ino : 0;
  }
  GameTree tree_;
};

TEST_F(FileLocks, WhatCanBeLocked) {
  tree_.Write("FILE.DAT", "data\r\n");
  tree_.Write("RO.DAT", "data\r\n");
  tree_.SetReadOnly("RO.DAT");
  ASSERT_EQ(symlink((tree_.root() + "/FILE.DAT").c_str(), tree_.Host("LINK.DAT").c_str()), 0);
  struct Case {
    const char* name;
    bool locked;
    bool exists;
  };
  const Case cases[] = {
      {"FILE.DAT", true, true}, {"LINK.DAT", true, true}, {"MISSING.DAT", false, false},
      {"RO.DAT", false, true},  {"DOORS", false, true},   {"NOFOLDER/X.DAT", false, false},
  };
  platform::Files& host = platform::HostFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::FileId lock = platform::kNoFile;
    platform::FileStamp stamp;
    ASSERT_EQ(host.LockFile(Dos(c.name), 0, &lock, &stamp), 0);
    EXPECT_EQ(lock != platform::kNoFile, c.locked);
    EXPECT_EQ(stamp.exists, c.exists);
    if (c.locked) {
      EXPECT_EQ(stamp.inode, Inode("FILE.DAT"));
      EXPECT_EQ(stamp.size, 6u);
      // The file the link leads to is locked, whichever name is asked.
      for (const char* other : {"FILE.DAT", "LINK.DAT"}) {
        platform::FileId second = platform::kNoFile;
        platform::FileStamp ignored;
        EXPECT_EQ(host.LockFile(Dos(other), 0, &second, &ignored), platform::kErrLocked) << other;
        EXPECT_EQ(second, platform::kNoFile);
      }
    }
    host.UnlockFile(lock);
  }
  // Once let go, the lock can be had again.
  platform::FileId lock = platform::kNoFile;
  platform::FileStamp stamp;
  EXPECT_EQ(host.LockFile(Dos("LINK.DAT"), 0, &lock, &stamp), 0);
  EXPECT_NE(lock, platform::kNoFile);
  host.UnlockFile(lock);
}

TEST_F(FileLocks, TakenAgainOnTheFileThatReplacedTheLockedOne) {
  tree_.Write("LIST.DAT", "old\r\n");
  std::string path = tree_.Host("LIST.DAT");
  int locked[2], go[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(go), 0);
  pid_t holder = fork();
  if (holder == 0) {
    // Another program: locks the file, then replaces it by a rename and
    // ends, which lets its lock go.
    if (LockAsAnotherProgram(path) < 0) _exit(2);
    char byte = 1;
    if (write(locked[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1) _exit(3);
    usleep(100000);  // lets the test start waiting for the lock
    int nfd = open((path + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (nfd < 0 || write(nfd, "new list\r\n", 10) != 10 || close(nfd) != 0) _exit(4);
    if (rename((path + ".new").c_str(), path.c_str()) != 0) _exit(5);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(locked[0], &byte, 1), 1);
  ASSERT_EQ(write(go[1], &byte, 1), 1);
  platform::FileId lock = platform::kNoFile;
  platform::FileStamp stamp;
  EXPECT_EQ(platform::HostFiles().LockFile(Dos("LIST.DAT"), 20000, &lock, &stamp), 0);
  int status = 0;
  waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(lock, platform::kNoFile);
  EXPECT_EQ(stamp.inode, Inode("LIST.DAT"));
  EXPECT_EQ(stamp.size, 10u);
  platform::HostFiles().UnlockFile(lock);
  for (int fd : {locked[0], locked[1], go[0], go[1]}) close(fd);
}

#endif  // !_WIN32

}  // namespace
}  // namespace orvtest
