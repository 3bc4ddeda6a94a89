// The program at a terminal: the end-of-file key, line editing, the 254
// characters, Ctrl-Z and fg, Ctrl-C and a hang-up, each through a
// pseudo-terminal with the program as the foreground job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/game_tree.h"
#include "tests/pty_session.h"

namespace orvtest {
namespace {

#if defined(ORVECFG_LINE_EDITOR)
constexpr bool kLineEditor = true;
#else
constexpr bool kLineEditor = false;
#endif
#define SKIP_WITHOUT_LINE_EDITOR() \
  if (!kLineEditor) GTEST_SKIP() << "built without libedit: the terminal edits the lines itself"

const char kChoice[] = "Choice [Q]: ";
const char kFirstQuestion[] = "TIMEOUTSECS (60-3600) [180]: ";
const std::string kLeft = "\x1b[D";
const std::string kHome = "\x1b[H";
const std::string kDelete = "\x1b[3~";
const char kBackspace[] = "\x7f";
const char kCtrlD[] = "\x04";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// From the menu to the editor's first question, with "12" typed there and
// shown.
void TwelveAtTheFirstQuestion(PtySession& term) {
  ASSERT_TRUE(term.WaitFor(kChoice));
  term.Type("c\r");
  ASSERT_TRUE(term.WaitFor(kFirstQuestion));
  term.Type("12");
  ASSERT_TRUE(term.WaitIdle());
}

// Answers every editor question after the first with Enter, up to the save.
void KeepTheRest(PtySession& term) {
  for (int i = 2; i <= 33; ++i) {
    ASSERT_TRUE(term.WaitFor("]: ")) << "question " << i;
    term.Type("\r");
  }
  ASSERT_TRUE(term.WaitFor("Saved ORVELT.CFG.\r"));
}

// The end-of-file key, Ctrl-D or the terminal's own, is dropped wherever
// it is typed.
TEST(Terminal, EndOfFileKeyChangesNothingAndTheProgramSleeps) {
  SKIP_WITHOUT_LINE_EDITOR();  // the walk edits its answer with the cursor keys
  const char kCtrlU = 0x15;    // which would otherwise kill the line
  struct Case {
    cc_t terminal_eof;  // 0: the terminal's own, Ctrl-D
    char typed;
  } cases[] = {{0, kCtrlD[0]}, {kCtrlU, kCtrlU}, {kCtrlU, kCtrlD[0]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.typed));
    const std::string eof(1, c.typed);
    GameTree tree;
    PtySession term(tree, {}, {}, "", c.terminal_eof);
    // Each key is typed once the line editor has the terminal: its prompt
    // shows a moment before, while the terminal would still echo the key.
    ASSERT_TRUE(term.WaitFor(kChoice));
    std::string since;
    ASSERT_TRUE(term.WaitIdle(&since));
    // At the menu, on an empty line and after typed text.
    term.Type(eof);
    ASSERT_TRUE(term.WaitIdle(&since));
    EXPECT_EQ(since, "");
    EXPECT_EQ(term.State(), 'S');
    term.Type("c");
    term.Type(eof);
    ASSERT_TRUE(term.WaitIdle(&since));
    EXPECT_EQ(since.find('\n'), std::string::npos) << since;
    term.Type("\r");
    // At the first editor question: nothing is answered and the edit that
    // follows works on what was typed.
    ASSERT_TRUE(term.WaitFor(kFirstQuestion));
    ASSERT_TRUE(term.WaitIdle(&since));
    term.Type(eof);
    ASSERT_TRUE(term.WaitIdle(&since));
    EXPECT_EQ(since, "");
    term.Type("1800" + kLeft + kLeft + kBackspace + eof + "2");
    ASSERT_TRUE(term.WaitIdle(&since));
    EXPECT_EQ(term.State(), 'S');
    EXPECT_EQ(since.find("MAXGOLD"), std::string::npos) << since;
    term.Type("\r");
    KeepTheRest(term);
    ASSERT_TRUE(term.WaitFor(kChoice));
    term.Type("q\r");
    EXPECT_EQ(term.Wait(), 0);
    EXPECT_NE(tree.Read(kCfg).find("\r\nTIMEOUTSECS = 1200\r\n"), std::string::npos)
        << tree.Read(kCfg);
  }
}

TEST(Terminal, EditingKeysAtTheMenu) {
  SKIP_WITHOUT_LINE_EDITOR();
  // Each line leaves "q" (or nothing, for the default Q) as the answer, so
  // the program quits; a key that went into the answer would make it show
  // the menu again.
  struct Case {
    const char* name;
    std::string keys;
  } cases[] = {
      {"Ctrl-U clears the line", "XYZ\x15q"},
      {"Ctrl-W removes the word before the cursor", "q xyz\x17"},
      {"Backspace", "x\x7fq"},
      {"Home, Delete and End", "xq" + kHome + kDelete + "\x1b[F"},
      {"Left and Right", "q" + kLeft + "\x1b[C"},
      // Between the q and an x that Delete then takes: a key that moved the
      // cursor would have Delete take the q.
      {"cursor and function keys go nowhere",
       "qx" + kLeft + "\x1b[A\x1b[B\x1bOP\x1b[15~\x1b[1;5D\x1b[2~\x1b[5~\x1b[[A\x1bx" + kDelete},
      {"the other sequences of the editing keys",
       "xq\x1bOH\x1b[3~\x1bOF\x1b[1~\x1b[4~\x1bOD\x1bOC"},
      {"control keys that edit nothing", "\x01\x02\x05\x06\x07\x0e\x10\x12\x14\x16\x18\x19q"},
      // Ctrl-@ sends NUL, which libedit keeps bound to quoted insert: the
      // Ctrl-U after it would go into the answer.
      {"Ctrl-@ edits nothing either", std::string("x\0\x15q", 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    PtySession term(tree, {});
    ASSERT_TRUE(term.WaitFor(kChoice));
    term.Type(c.keys);
    term.Type("\r");
    EXPECT_EQ(term.Wait(), 0) << term.screen();
  }
}

// A lone Escape at a prompt: once no key has followed it for a moment it is
// dropped, and the key typed after that goes into the line as itself.
TEST(Terminal, LoneEscapeIsDroppedAndTheNextKeyKept) {
  SKIP_WITHOUT_LINE_EDITOR();
  GameTree tree;
  PtySession term(tree, {});
  ASSERT_TRUE(term.WaitFor(kChoice));
  ASSERT_TRUE(term.WaitIdle());
  long long reads = ReadCalls(term.pid());
  if (reads < 0)
    GTEST_SKIP() << "/proc shows no read calls: the end of the Escape's wait cannot be seen";
  term.Type("\x1b");
  ASSERT_TRUE(WaitReadAndWaiting(term.pid(), reads));
  term.Type("q");
  std::string since;
  ASSERT_TRUE(term.WaitIdle(&since));
  EXPECT_TRUE(since.ends_with("q")) << "the q shown in the line: " << since;
  term.Type("\r");
  EXPECT_EQ(term.Wait(), 0);
}

TEST(Terminal, TypedLineTakesAtMost254Characters) {
  SKIP_WITHOUT_LINE_EDITOR();
  GameTree tree;
  PtySession term(tree, {});
  ASSERT_TRUE(term.WaitFor(kChoice));
  // 300 keys: 253 x, then q. The 47th q on is refused with a beep each, so
  // the line is 253 x and one q; with the x deleted, "q" quits.
  term.Type(std::string(253, 'x') + std::string(47, 'q'));
  std::string since;
  ASSERT_TRUE(term.WaitIdle(&since));
  EXPECT_EQ(std::count(since.begin(), since.end(), '\a'), 46);
  term.Type(kHome + Repeat(kDelete, 253) + "\r");
  EXPECT_EQ(term.Wait(), 0) << term.screen().substr(term.screen().size() - 400);
}

TEST(Terminal, CtrlZAndFgShowThePromptAndLineAgain) {
  SKIP_WITHOUT_LINE_EDITOR();
  GameTree tree;
  PtySession term(tree, {});
  struct termios normal = term.FirstModes();
  ASSERT_NO_FATAL_FAILURE(TwelveAtTheFirstQuestion(term));
  EXPECT_FALSE(SameModes(term.Modes(), normal)) << "the editor has the terminal";
  term.Type("\x1a");
  ASSERT_TRUE(term.WaitState('T'));
  EXPECT_TRUE(SameModes(term.Modes(), normal)) << "stopped with the terminal in its normal mode";
  term.Fg();
  ASSERT_TRUE(term.WaitFor(std::string(kFirstQuestion) + "12"));
  ASSERT_TRUE(term.WaitIdle());
  EXPECT_FALSE(SameModes(term.Modes(), normal));
  term.Type("00\r");
  ASSERT_TRUE(term.WaitFor("MAXGOLD"));
  term.Type("\x03");
  EXPECT_EQ(term.Wait(), 128 + SIGINT);
  EXPECT_TRUE(SameModes(term.Modes(), normal));
  EXPECT_FALSE(tree.Exists(kCfg));
}

// An empty 3RDPARTY.DAT in the tree, its write lock held by the test's own
// process as another program's: the open file, or -1.
int LockedList(const GameTree& tree) {
  tree.Write(kList, "");
  return LockAsAnotherProgram(tree.Host(kList));
}

// Ctrl-Z while the program waits for a lock, between line reads, and then
// fg: the terminal keeps the mode the shell gave back, while the program
// waits and after it. The lock on 3RDPARTY.DAT is the test's own.
TEST(Terminal, CtrlZOutsideALineReadLeavesTheModeAlone) {
  SKIP_WITHOUT_LINE_EDITOR();
  GameTree tree;
  int held = LockedList(tree);
  ASSERT_GE(held, 0);
  PtySession term(tree, {});
  struct termios normal = term.FirstModes();
  ASSERT_TRUE(term.WaitFor(kChoice));
  term.Type("i\r");
  ASSERT_TRUE(term.WaitFor("Your LORD folder"));
  term.Type("\r");
  // The lock's wait is a few seconds: whatever comes after it shows only
  // once it has run out.
  const std::string after_wait = "your LORD folder?";
  std::string since;
  ASSERT_TRUE(term.WaitIdle(&since));
  if (since.find(after_wait) != std::string::npos)
    GTEST_SKIP() << "the lock's wait ran out before Ctrl-Z";
  term.Type("\x1a");
  ASSERT_TRUE(term.WaitState('T'));
  ASSERT_TRUE(term.WaitShellHasTerminal());
  EXPECT_TRUE(SameModes(term.Modes(), normal));
  term.Fg();
  ASSERT_TRUE(term.WaitIdle(&since));
  if (since.find(after_wait) != std::string::npos)
    GTEST_SKIP() << "the lock's wait ran out before fg";
  EXPECT_TRUE(SameModes(term.Modes(), normal))
      << "the mode after fg, while the program still waits";
  close(held);
  ASSERT_TRUE(term.WaitFor(kChoice));
  term.Type("q\r");
  EXPECT_EQ(term.Wait(), 0);
  EXPECT_TRUE(SameModes(term.Modes(), normal));
}

// Ctrl-Z ignored by whoever started the program (a launcher that keeps its
// callers from stopping it) stays ignored while the editor has the terminal.
TEST(Terminal, CtrlZIgnoredAtStartStaysIgnored) {
  SKIP_WITHOUT_LINE_EDITOR();
  struct sigaction ignore = {};
  struct sigaction old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGTSTP, &ignore, &old);
  GameTree tree;
  PtySession term(tree, {});
  sigaction(SIGTSTP, &old, nullptr);
  ASSERT_NO_FATAL_FAILURE(TwelveAtTheFirstQuestion(term));
  term.Type("\x1a");
  ASSERT_TRUE(term.WaitIdle());
  EXPECT_EQ(term.State(), 'S');
  term.Type("00\r");
  ASSERT_TRUE(term.WaitFor("MAXGOLD"));
  term.Type("\x03");
  EXPECT_EQ(term.Wait(), 128 + SIGINT);
}

// The shell's kill %1 of a program stopped at a question: the signal and
// then SIGCONT, with the terminal the shell's meanwhile. The program ends by
// the signal; it does not stop again on reaching for the terminal.
TEST(Terminal, KillOfTheStoppedProgramEndsIt) {
  SKIP_WITHOUT_LINE_EDITOR();
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    GameTree tree;
    PtySession term(tree, {});
    struct termios normal = term.FirstModes();
    ASSERT_NO_FATAL_FAILURE(TwelveAtTheFirstQuestion(term));
    term.Type("\x1a");
    ASSERT_TRUE(term.WaitState('T'));
    ASSERT_TRUE(term.WaitShellHasTerminal());  // the shell's prompt, where kill %1 is typed
    ASSERT_EQ(kill(term.pid(), sig), 0);
    ASSERT_EQ(kill(term.pid(), SIGCONT), 0);
    EXPECT_EQ(term.Wait(), 128 + sig);
    EXPECT_TRUE(SameModes(term.Modes(), normal));
  }
}

TEST(Terminal, CtrlCLeavesTheTerminalInItsNormalMode) {
  GameTree tree;
  PtySession term(tree, {});
  struct termios normal = term.FirstModes();
  ASSERT_TRUE(term.WaitFor(kChoice));
  term.Type("abc");
  ASSERT_TRUE(term.WaitIdle());
  if (kLineEditor) {
    EXPECT_FALSE(SameModes(term.Modes(), normal)) << "the editor has the terminal in its own mode";
  }
  term.Type("\x03");
  EXPECT_EQ(term.Wait(), 128 + SIGINT);
  EXPECT_TRUE(SameModes(term.Modes(), normal));
}

// The keyboard a terminal and the screen a file, so the terminal's own mode
// reads the lines. A terminal left without line input and without a least
// count of keys (min 0), or left non-blocking, gives empty or failed reads at
// once; the program still waits asleep for the keys.
TEST(Terminal, KeyboardReadSleepsWithTheOutputInAFile) {
  struct Case {
    const char* name;
    void (*left)(const PtySession& term);
  } cases[] = {
      {"min 0",
       [](const PtySession& term) {
         struct termios modes = term.Modes();
         modes.c_lflag &= ~static_cast<tcflag_t>(ICANON);
         modes.c_cc[VMIN] = 0;
         modes.c_cc[VTIME] = 0;
         term.SetModes(modes);
       }},
      {"non-blocking", [](const PtySession& term) { term.MakeNonBlocking(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameTree tree;
    PtySession term(tree, {}, {}, tree.Host("screen.txt"));
    c.left(term);
    EXPECT_TRUE(term.WaitIdle()) << "state " << term.State();
    term.Type("q\r");
    EXPECT_EQ(term.Wait(), 0);
    EXPECT_EQ(tree.Read("screen.txt"), MenuScreen());
  }
}

// A non-blocking terminal whose far end reads nothing for a while: the
// viewer's lines wait for room rather than being dropped.
TEST(Terminal, LogLinesWaitForRoomOnANonBlockingTerminal) {
  SKIP_WITHOUT_LINE_EDITOR();  // the terminal's own editing would echo the replies
  auto line = [](int k) { return "Day " + std::to_string(k) + ": " + std::string(240, '.') + "|"; };
  std::string log;
  for (int k = 1; k <= 400; ++k) log += line(k) + "\r\n";
  GameTree tree;
  tree.Write(kLog, log);
  PtySession term(tree, {}, {"LANG=C"});
  term.MakeNonBlocking();
  ASSERT_TRUE(term.WaitFor(kChoice));
  // The whole walk typed ahead, 100 KB of lines to show, and the terminal
  // not read meanwhile.
  term.Type("v\r" + Repeat("\r", 20) + "q\r");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int k = 1; k <= 400; ++k)
    ASSERT_TRUE(term.WaitFor(line(k) + "\r")) << "line " << k << " in its place";
  ASSERT_TRUE(term.WaitFor(kChoice));
  EXPECT_EQ(term.Wait(), 0);
}

// Line reads that keep failing while the terminal is still there end the
// program as a hang-up does after a few tries, rather than trying for ever.
// They fail so for a program left in the background by a starter that has
// gone (its process group orphaned): the terminal refuses it every change
// of mode. The session's leader here holds the terminal; the program, the
// test's own child once its starter has gone, has the foreground until the
// leader takes it back, while the program waits for a lock between two
// line reads.
TEST(Terminal, LineReadsThatKeepFailingEndAsAHangUp) {
  SKIP_WITHOUT_LINE_EDITOR();
  GameTree tree;
  int held = LockedList(tree);
  ASSERT_GE(held, 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
    GTEST_SKIP() << "no PR_SET_CHILD_SUBREAPER on this system";
  int take[2], taken[2], pid_pipe[2];
  ASSERT_EQ(pipe(take), 0);
  ASSERT_EQ(pipe(taken), 0);
  ASSERT_EQ(pipe(pid_pipe), 0);
  pid_t leader = fork();
  if (leader == 0) {
    close(master);
    close(take[1]);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    signal(SIGTTOU, SIG_IGN);
    if (fork() == 0) {  // the starter
      pid_t program = fork();
      if (program == 0) {
        setpgid(0, 0);
        tcsetpgrp(slave, getpid());
        signal(SIGTTOU, SIG_DFL);
        for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
        setenv("TERM", "xterm", 1);
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("LANG");
        tree.ExecProgram({});
      }
      if (write(pid_pipe[1], &program, sizeof program) != sizeof program) _exit(1);
      _exit(0);
    }
    char byte = 0;
    while (read(take[0], &byte, 1) == 1) {
      tcsetpgrp(slave, getpgrp());
      if (write(taken[1], &byte, 1) != 1) _exit(1);
    }
    _exit(0);
  }
  close(take[0]);
  close(taken[1]);
  close(slave);
  pid_t program = -1;
  ASSERT_EQ(read(pid_pipe[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  std::string screen;
  auto pump = [&](int timeout_ms) {
    struct pollfd p = {master, POLLIN, 0};
    char buf[4096];
    ssize_t n = poll(&p, 1, timeout_ms) == 1 ? read(master, buf, sizeof buf) : 0;
    if (n > 0) screen.append(buf, static_cast<std::size_t>(n));
  };
  // Reads the screen until `done`; false after 20 s.
  auto wait_until = [&](const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      pump(10);
    }
    return true;
  };
  auto shown = [&](std::string_view text) {
    return [&screen, text] { return screen.find(text) != std::string::npos; };
  };
  auto type = [&](std::string_view keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  int status = 0;
  bool ended = false;
  [&] {
    ASSERT_TRUE(wait_until(shown(kChoice)));
    type("i\r");
    ASSERT_TRUE(wait_until(shown("Your LORD folder")));
    long long reads = ReadCalls(program);
    if (reads < 0)
      GTEST_SKIP() << "/proc shows no read calls: the end of the line read cannot be seen";
    type("\r");
    // Once the Enter is read, the next line read comes only after the
    // lock's wait, a few seconds.
    ASSERT_TRUE(wait_until([&] { return ReadCalls(program) > reads; }));
    char byte = 't';
    ASSERT_EQ(write(take[1], &byte, 1), 1);
    ASSERT_EQ(read(taken[0], &byte, 1), 1);
    pump(0);
    if (shown("your LORD folder?")())
      GTEST_SKIP() << "the lock's wait ran out before the leader took the terminal";
    close(held);
    held = -1;
    ended = wait_until([&] { return waitpid(program, &status, WNOHANG) == program; });
    ASSERT_TRUE(ended) << "the program still runs";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << status;
    EXPECT_TRUE(shown("Added to")()) << screen;
  }();
  if (!ended) {
    kill(program, SIGKILL);
    waitpid(program, &status, 0);
  }
  if (held >= 0) close(held);
  close(take[1]);
  waitpid(leader, nullptr, 0);
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  for (int fd : {master, taken[0], pid_pipe[0], pid_pipe[1]}) close(fd);
}

// A key read that the terminal refuses (the program in the background,
// with SIGTTIN and SIGTTOU blocked by whoever started it) ends the program
// as a hang-up does, rather than trying for ever.
TEST(Terminal, ARefusedKeyReadEndsAsAHangUp) {
  SKIP_WITHOUT_LINE_EDITOR();
  sigset_t tty, old;
  sigemptyset(&tty);
  sigaddset(&tty, SIGTTIN);
  sigaddset(&tty, SIGTTOU);
  sigprocmask(SIG_BLOCK, &tty, &old);
  GameTree tree;
  PtySession term(tree, {});
  sigprocmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(term.WaitFor(kChoice));
  ASSERT_TRUE(term.WaitIdle());
  term.Bg();
  ASSERT_TRUE(term.WaitShellHasTerminal());
  term.Type("v");
  EXPECT_EQ(term.Wait(), 128 + SIGHUP);
}

// A hang-up at a question ends the program as SIGHUP does, also when
// whoever started it had SIGHUP blocked.
TEST(Terminal, HangUpEndsTheProgram) {
  for (bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "SIGHUP blocked at start" : "SIGHUP as it is");
    sigset_t hup, old;
    sigemptyset(&hup);
    sigaddset(&hup, SIGHUP);
    sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &hup, &old);
    GameTree tree;
    PtySession term(tree, {});
    sigprocmask(SIG_SETMASK, &old, nullptr);
    ASSERT_TRUE(term.WaitFor(kChoice));
    term.Type("c\r");
    ASSERT_TRUE(term.WaitFor(kFirstQuestion));
    term.HangUp();
    EXPECT_EQ(term.Wait(), 128 + SIGHUP);
    EXPECT_FALSE(tree.Exists(kCfg));
  }
}

TEST(Terminal, LogInItsOwnCharactersOnlyOnAUtf8Terminal) {
  const std::string log_line = "`2Day 1: \x80\x82\xB0\xC4\xDB\xE1\xFF end";
  const std::string utf8_line =
      "`2Day 1: \xC3\x87\xC3\xA9\xE2\x96\x91\xE2\x94\x80\xE2\x96\x88\xC3\x9F\xC2\xA0 end";
  struct Case {
    std::vector<std::string> env;
    bool utf8;
  } cases[] = {
      {{"LANG=en_US.UTF-8"}, true},
      {{"LANG=C", "LC_CTYPE=C.utf8"}, true},
      {{"LC_ALL=de_DE.Utf-8", "LANG=C"}, true},
      {{"LC_ALL=C", "LANG=en_US.UTF-8"}, false},
      {{"LANG=en_US.ISO-8859-1"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env.empty() ? std::string("no locale") : c.env.front());
    GameTree tree;
    tree.Write(kLog, log_line + "\r\n");
    PtySession term(tree, {}, c.env);
    ASSERT_TRUE(term.WaitFor(kChoice));
    term.Type("v\r");
    ASSERT_TRUE(term.WaitFor(kChoice));
    term.Type("q\r");
    EXPECT_EQ(term.Wait(), 0);
    const std::string& screen = term.screen();
    EXPECT_NE(screen.find((c.utf8 ? utf8_line : log_line) + "\r"), std::string::npos) << screen;
  }
  // Through a pipe the bytes go out as they are, whatever the locale.
  GameTree tree;
  tree.Write(kLog, log_line + "\r\n");
  setenv("LANG", "en_US.UTF-8", 1);
  RunResult piped = tree.Run({}, "V\n");
  unsetenv("LANG");
  EXPECT_EQ(piped.out, MenuScreen() + log_line + "\r\n" + MenuScreen());
}

// Pages of a long log at a terminal that does not take UTF-8, whose lines go
// out from the read block: each page and its pause are on the screen before
// the program waits for the reply, and Q at the second pause ends the
// listing there.
TEST(Terminal, EachPageOfTheLogShowsBeforeItsPause) {
  auto line = [](int k) {
    return "`2Day " + std::to_string(k) + ": `0Player " + std::to_string(k * 7) + " `2won `%" +
           std::to_string(k * 37) + " `2gold at the tables.";
  };
  std::string log;
  for (int k = 1; k <= 45; ++k) log += line(k) + "\r\n";
  GameTree tree;
  tree.Write(kLog, log);
  PtySession term(tree, {}, {"LANG=C"});
  ASSERT_TRUE(term.WaitFor(kChoice));
  term.Type("v\r");
  const std::string pause = "-- Enter for more, Q to stop -- ";
  ASSERT_TRUE(term.WaitFor(line(20) + "\r"));
  ASSERT_TRUE(term.WaitFor(pause));
  std::string since;
  ASSERT_TRUE(term.WaitIdle(&since));
  EXPECT_EQ(since.find(line(21)), std::string::npos) << "the next page waits for the reply";
  term.Type("\r");
  ASSERT_TRUE(term.WaitFor(line(40) + "\r"));
  ASSERT_TRUE(term.WaitIdle(&since));
  EXPECT_EQ(since.find(line(41)), std::string::npos) << "the next page waits for the reply";
  term.Type("q\r");
  ASSERT_TRUE(term.WaitFor(kChoice));
  term.Type("q\r");
  EXPECT_EQ(term.Wait(), 0);
  const std::string& screen = term.screen();
  std::size_t at = 0;
  for (int k = 1; k <= 40; ++k) {
    at = screen.find(line(k) + "\r", at);
    ASSERT_NE(at, std::string::npos) << "line " << k << " in its place";
  }
  EXPECT_EQ(screen.find(line(41)), std::string::npos);
}

}  // namespace
}  // namespace orvtest
