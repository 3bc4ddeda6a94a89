#include "textio/textfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/game_tree.h"
#include "tests/test_data.h"
#include "textio/console_lines.h"
#include "textio/file_lock.h"

namespace {

using orvtest::GameTree;
using orvtest::Op;
using orvtest::TestSystem;
using orvtest::UseSystem;

// Reads a file holding `bytes` line by line, as the readers do. With
// `taken`, each line is taken from the buffer where TakeBufferedLine takes it
// and read by ReadLine where it does not, and *taken counts the first kind.
std::vector<std::string> Lines(const std::string& bytes, int* taken = nullptr) {
  GameTree tree;
  tree.Write("F.TXT", bytes);
  TextFile f;
  OpenForReading(f, tree.Host("F.TXT"));
  EXPECT_EQ(TakeError(), 0);
  std::vector<std::string> lines;
  if (taken != nullptr) *taken = 0;
  while (!AtEnd(f)) {
    std::string_view line;
    if (taken != nullptr && TakeBufferedLine(f, &line)) {
      lines.emplace_back(line);
      ++*taken;
    } else {
      lines.push_back(ReadLine(f).str());
    }
  }
  // The end, once the system has told it, stays: bytes another program
  // adds after it are not read.
  tree.Write("F.TXT", bytes + "grown\r\n");
  EXPECT_TRUE(AtEnd(f));
  CloseFile(f);
  EXPECT_EQ(TakeError(), 0);
  return lines;
}

TEST(ReadLine, LineEndsAndEndOfFile) {
  using V = std::vector<std::string>;
  struct Case {
    std::string bytes;
    V lines;
  } cases[] = {
      {"a\r\nb\r\n", V{"a", "b"}},
      {"a\nb\n", V{"a", "b"}},
      {"a\rb\r", V{"a", "b"}},
      {"a\n\rb", V{"a", "", "b"}},
      {"a\r\n\r\nb", V{"a", "", "b"}},
      {"last", V{"last"}},
      {"", V{}},
      {"\x1a", V{}},
      {"\x1a"
       "after",
       V{}},
      {"a\r\n\x1a", V{"a"}},
      {"ab\x1a"
       "cd\r\nef",
       V{"ab"}},
      {"a\r\x1a\n", V{"a"}},
      {std::string("t\tn\0x\x80\xff\r\n", 9), V{std::string("t\tn\0x\x80\xff", 7)}},
      {std::string(300, 'x') + "\r\nnext", V{std::string(255, 'x'), "next"}},
      {std::string(255, 'y') + "\nz", V{std::string(255, 'y'), "z"}},
      {std::string(256, 'y') + "\rz", V{std::string(255, 'y'), "z"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << "bytes: " << c.bytes;
}

TEST(ReadLine, LongFileAcrossBuffers) {
  std::string bytes;
  for (int i = 0; i < 20000; ++i) bytes += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
  std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(lines.size(), 20000u);
  EXPECT_EQ(lines[12345], "line 12345");
}

TEST(ReadLine, SameAsTheModelOfTheLineRules) {
  // Lines of every length up to past 255, of ordinary characters, control
  // codes and codes above 127, with every kind of line end, falling at every
  // place in the buffer; the last file ends in a Ctrl-Z.
  const std::string kChars =
      std::string("abc XYZ\t\x01\x1f\x7f\x80\xfe\xff", 15) + std::string(1, '\0');
  const char* kEnds[] = {"\r\n", "\n", "\r", "\n\r"};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < 3 * TextFile::kReadBuffer) {
      std::size_t length = random() % 400;
      for (std::size_t k = 0; k < length; ++k) bytes += kChars[random() % kChars.size()];
      bytes += kEnds[random() % 4];
    }
    if (seed == 3)
      bytes +=
          "cut \x1a"
          "never read\r\n";
    EXPECT_EQ(Lines(bytes), orvtest::ModelLines(bytes)) << "seed " << seed;
    int taken = 0;
    EXPECT_EQ(Lines(bytes, &taken), orvtest::ModelLines(bytes)) << "seed " << seed;
    EXPECT_GT(taken, 0);
  }
}

TEST(ReadLine, BufferedLinesAtTheBuffersEnd) {
  // Seven lines of 254 characters and a short one bring the next line's start
  // to 1795. A line of 252 then has its CR last in the buffer and its LF first
  // in the next: it is left to ReadLine, as the CR alone might end it. One of
  // 251 has its whole CR LF in the buffer and is taken. "next" comes in the
  // next buffer, and is taken there.
  std::string head;
  for (int i = 0; i < 7; ++i) head += std::string(254, static_cast<char>('a' + i)) + "\r\n";
  head += "h\r\n";
  ASSERT_EQ(head.size(), 1795u);
  for (std::size_t length : {252u, 251u}) {
    std::string bytes = head + std::string(length, 'z') + "\r\nnext\r\n";
    int taken = 0;
    EXPECT_EQ(Lines(bytes, &taken), orvtest::ModelLines(bytes)) << length;
    EXPECT_EQ(taken, length == 252u ? 9 : 10) << length;
  }
  static_assert(TextFile::kReadBuffer == 2048, "the lengths above are set for this buffer");
}

TEST(ReadLine, PlainLinesTakenAsTheyStand) {
  // Mostly lines that end in CR LF and fit, among them the other kinds: every
  // line end, control codes, lines of 255 and 256 characters, CR LF split
  // by the buffer's end. Lines taken in runs of any length, and one at a time
  // by ReadLine where a run takes none, show as ReadLine alone shows them.
  const std::string kChars = std::string("abc XYZ`%\x80\xff", 11);
  const char* kOddEnds[] = {"\n", "\r", "\n\r"};
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < 3 * TextFile::kReadBuffer) {
      std::size_t length = random() % 8 == 0 ? 250 + random() % 10 : random() % 100;
      for (std::size_t k = 0; k < length; ++k) bytes += kChars[random() % kChars.size()];
      if (random() % 50 == 0) bytes += "\t\x01";
      bytes += random() % 20 == 0 ? kOddEnds[random() % 3] : "\r\n";
    }
    if (seed == 4)
      bytes +=
          "cut \x1a"
          "never read\r\n";
    std::string expected;
    std::vector<std::string> model = orvtest::ModelLines(bytes);
    for (const std::string& line : model) expected += line + "\r\n";

    GameTree tree;
    tree.Write("F.TXT", bytes);
    TextFile f;
    OpenForReading(f, tree.Host("F.TXT"));
    ASSERT_EQ(TakeError(), 0);
    std::string shown;
    std::size_t count = 0;
    while (!AtEnd(f)) {
      int wanted = 1 + static_cast<int>(random() % 30);
      std::string_view plain;
      int run = 0;
      TakePlainRuns(f, wanted, wanted, &plain, 1, &run);
      ASSERT_LE(run, wanted);
      if (run > 0) {
        shown += plain;
        count += static_cast<std::size_t>(run);
      } else {
        EXPECT_TRUE(plain.empty());
        shown += ReadLine(f).str() + "\r\n";
        ++count;
      }
    }
    CloseFile(f);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(count, model.size()) << "seed " << seed;
    EXPECT_TRUE(shown == expected) << "seed " << seed;
  }
}

TEST(TextFiles, WriteReplacesWholeAndKeepsNoTemporary) {
  GameTree tree;
  tree.Write("F.TXT", "old contents that are longer\r\n");
  TextFile f;
  OpenForWriting(f, tree.Host("F.TXT"));
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    WriteText(f, "line " + std::to_string(i));
    WriteLineEnd(f);
    expected += "line " + std::to_string(i) + "\r\n";
  }
  CloseFile(f);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(tree.Read("F.TXT"), expected);
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));
}

TEST(TextFiles, FailedWriteLeavesOldBytesAndNoTemporary) {
  for (Op failing : {Op::kWrite, Op::kSync, Op::kClose, Op::kCommit}) {
    GameTree tree;
    tree.Write("F.TXT", "precious\r\n");
    TestSystem sys;
    int writes = 0;
    sys.fault = [&](const orvtest::Call& c) {
      if (c.op == Op::kWrite && ++writes < 2) return 0;  // the second write fails
      return c.op == failing ? (failing == Op::kWrite ? platform::kErrShortWrite : 5) : 0;
    };
    UseSystem use(sys);
    {
      TextFile f;
      OpenForWriting(f, tree.Host("F.TXT"));
      // More than two blocks of the write buffer, so that a write fails after one went out.
      for (int i = 0; i < 250; ++i) WriteText(f, "0123456789012345678901234567890123456789\r\n");
      CloseFile(f);
      EXPECT_NE(TakeError(), 0) << orvtest::OpName(failing);
      CloseFile(f);  // closing again after the error is taken does not commit
      EXPECT_NE(TakeError(), 0);
    }
    EXPECT_EQ(tree.Read("F.TXT"), "precious\r\n") << orvtest::OpName(failing);
    EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));
  }
}

TEST(TextFiles, FileKeptOpenByPendingErrorLeavesNoTemporary) {
  GameTree tree;
  {
    TextFile f;
    OpenForWriting(f, tree.Host("NEW.TXT"));
    WriteText(f, "abc");
    SetError(99);
    CloseFile(f);  // does nothing while the error is pending
    EXPECT_EQ(TakeError(), 99);
  }
  EXPECT_FALSE(tree.Exists("NEW.TXT"));
  EXPECT_EQ(tree.List(""), std::vector<std::string>{"DOORS"});
}

#ifndef _WIN32  // POSIX permission bits; the Windows attributes are tested with the platform
TEST(TextFiles, WriteKeepsPermissionBits) {
  GameTree tree;
  tree.Write("F.TXT", "x");
  chmod(tree.Host("F.TXT").c_str(), 0640);
  TextFile f;
  OpenForWriting(f, tree.Host("F.TXT"));
  WriteText(f, "y");
  CloseFile(f);
  ASSERT_EQ(TakeError(), 0);
  struct stat st;
  ASSERT_EQ(stat(tree.Host("F.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}
#endif

TEST(TextFiles, ReadOnlyRule) {
  GameTree tree;
  tree.Write("RO.TXT", "keep\r\n");
  tree.SetReadOnly("RO.TXT");
  TextFile r;
  OpenForReading(r, tree.Host("RO.TXT"));
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(ReadLine(r).view(), "keep");
  CloseFile(r);
  EXPECT_EQ(TakeError(), 0);
  TextFile w;
  OpenForWriting(w, tree.Host("RO.TXT"));
  EXPECT_NE(TakeError(), 0);
  TextFile a;
  OpenForAppending(a, tree.Host("RO.TXT"));
  EXPECT_NE(TakeError(), 0);
  DeleteFile(tree.Host("RO.TXT"));
  EXPECT_NE(TakeError(), 0);
  EXPECT_EQ(tree.Read("RO.TXT"), "keep\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "RO.TXT"}));
}

TEST(TextFiles, AppendAndDelete) {
  GameTree tree;
  tree.Write("LOG.TXT", "one\r\n\x1a");
  TextFile a;
  OpenForAppending(a, tree.Host("LOG.TXT"));
  WriteText(a, "two\r\n");
  CloseFile(a);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(tree.Read("LOG.TXT"), "one\r\n\x1atwo\r\n");

  TextFile missing;
  OpenForAppending(missing, tree.Host("NONE.TXT"));
  EXPECT_NE(TakeError(), 0);
  EXPECT_FALSE(tree.Exists("NONE.TXT"));

  DeleteFile(tree.Host("LOG.TXT"));
  EXPECT_EQ(TakeError(), 0);
  EXPECT_FALSE(tree.Exists("LOG.TXT"));
  DeleteFile(tree.Host("LOG.TXT"));
  EXPECT_NE(TakeError(), 0);
  DeleteFile(tree.Host("DOORS"));  // a folder is not a file
  EXPECT_NE(TakeError(), 0);
}

TEST(TextFiles, FailedAppendIsTruncatedBack) {
  GameTree tree;
  tree.Write("LOG.TXT", "old\r\n");
  TestSystem sys;
  sys.fault = [](const orvtest::Call& c) {
    return c.op == Op::kWrite ? platform::kErrShortWrite : 0;
  };
  UseSystem use(sys);
  TextFile a;
  OpenForAppending(a, tree.Host("LOG.TXT"));
  WriteText(a, "news line one\r\nnews line two\r\n");
  CloseFile(a);
  EXPECT_NE(TakeError(), 0);
  EXPECT_EQ(tree.Read("LOG.TXT"), "old\r\n");
}

// A name that lost characters, or has too many, reaches no file: each
// operation fails as for a missing file and nothing is created or removed.
TEST(TextFiles, CutNamesAreRefused) {
  GameTree tree;
  tree.Write("F.TXT", "keep\r\n");
  const std::string real = tree.Host("F.TXT");
  // Cut at 255 this is the real file's name.
  const std::string too_long = real + std::string(255 - real.size(), '/') + "more";
  Text cut = too_long;
  ASSERT_EQ(cut.view(), std::string_view(too_long).substr(0, 255));
  ASSERT_TRUE(cut.cut());
  Text shortened = cut;  // as short as the real name, and still cut
  while (shortened.size() > real.size()) shortened.pop_back();
  struct Name {
    const char* what;
    TextPiece name;
  } names[] = {{"cut text", cut}, {"long string", too_long}, {"shortened cut text", shortened}};
  for (const Name& n : names) {
    TextFile r;
    OpenForReading(r, n.name);
    int rc = TakeError();
    EXPECT_TRUE(platform::IsNotFound(rc)) << n.what << " " << rc;
    TextFile w;
    OpenForWriting(w, n.name);
    rc = TakeError();
    EXPECT_TRUE(platform::IsNotFound(rc)) << n.what << " " << rc;
    TextFile a;
    OpenForAppending(a, n.name);
    rc = TakeError();
    EXPECT_TRUE(platform::IsNotFound(rc)) << n.what << " " << rc;
    DeleteFile(n.name);
    rc = TakeError();
    EXPECT_TRUE(platform::IsNotFound(rc)) << n.what << " " << rc;
  }
  EXPECT_EQ(tree.Read("F.TXT"), "keep\r\n");
  EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"}));
  // The same name, whole, is the file.
  DeleteFile(real);
  EXPECT_EQ(TakeError(), 0);
}

// Another node appends its news between our failed write and the truncation:
// its line stays whole, and ours are not cut into it. Without it, ours go.
TEST(TextFiles, TruncationTakesOnlyOurBytes) {
  const std::string kOld = "old\r\n";
  const std::string kTheirs = "another node's news\r\n";
  const std::string kOurs = "news line one\r\nnews line two\r\n";
  struct Case {
    const char* what;
    Op fail;
    bool other_writer;
    std::string after;
  } cases[] = {
      {"short write, alone", Op::kWrite, false, kOld},
      {"short write, then theirs", Op::kWrite, true,
       kOld + kOurs.substr(0, kOurs.size() / 2) + kTheirs},
      {"flush fails, alone", Op::kSync, false, kOld},
      {"flush fails, then theirs", Op::kSync, true, kOld + kOurs + kTheirs},
  };
  for (const Case& c : cases) {
    GameTree tree;
    tree.Write("LOG.TXT", kOld);
    TestSystem sys;
    Op fail = c.fail;
    sys.fault = [fail](const orvtest::Call& call) {
      if (call.op != fail) return 0;
      return fail == Op::kWrite ? platform::kErrShortWrite : EIO;
    };
    if (c.other_writer) {
      sys.before_truncate_appended = [&] {
        FILE* f = std::fopen(tree.Host("LOG.TXT").c_str(), "ab");
        std::fwrite(kTheirs.data(), 1, kTheirs.size(), f);
        std::fclose(f);
      };
    }
    UseSystem use(sys);
    TextFile a;
    OpenForAppending(a, tree.Host("LOG.TXT"));
    WriteText(a, kOurs);
    CloseFile(a);
    EXPECT_NE(TakeError(), 0) << c.what;
    EXPECT_EQ(tree.Read("LOG.TXT"), c.after) << c.what;
  }
}

// A text that fits the write buffer reaches an appended file in one write,
// even when the buffer already holds something: one of 102 bytes after 200,
// and one of the buffer's whole 256 after a single byte.
TEST(TextFiles, AppendKeepsATextInOneWrite) {
  struct Case {
    std::string first;
    std::string text;
  } cases[] = {
      {std::string(200, 'a'), std::string(100, 'b') + "\r\n"},
      {"a", std::string(TextFile::kWriteBuffer, 'c')},
  };
  for (const Case& c : cases) {
    GameTree tree;
    tree.Write("LOG.TXT", "");
    TestSystem sys;
    std::vector<std::string> before_write;  // the file as each write finds it
    sys.fault = [&](const orvtest::Call& call) {
      if (call.op == Op::kWrite) before_write.push_back(tree.Read("LOG.TXT"));
      return 0;
    };
    UseSystem use(sys);
    TextFile a;
    OpenForAppending(a, tree.Host("LOG.TXT"));
    WriteText(a, c.first);
    WriteText(a, c.text);  // must not be split at the buffer's end
    CloseFile(a);
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(tree.Read("LOG.TXT"), c.first + c.text);
    EXPECT_EQ(before_write, (std::vector<std::string>{"", c.first})) << c.first.size();
  }
}

// A file written whatever was there goes in place over another program's
// file that took the name while the rename waited, tried up to kChangeTries
// times; past that the write fails as changed, and the other file stays.
TEST(TextFiles, ReplacementTriesAgainOverAFilePutInItsPlace) {
  for (int refused : {kChangeTries - 1, kChangeTries}) {
    GameTree tree;
    tree.Write("F.TXT", "theirs\r\n");
    TestSystem sys;
    int commits = 0;
    sys.fault = [&](const orvtest::Call& c) {
      return c.op == Op::kCommit && ++commits <= refused ? platform::kErrReplaced : 0;
    };
    UseSystem use(sys);
    TextFile f;
    OpenForWriting(f, tree.Host("F.TXT"));
    WriteLine(f, "ours");
    CloseFile(f);
    bool placed = refused < kChangeTries;
    EXPECT_EQ(TakeError(), placed ? 0 : kErrChanged) << refused;
    EXPECT_EQ(tree.Read("F.TXT"), placed ? "ours\r\n" : "theirs\r\n") << refused;
    EXPECT_EQ(tree.List(""), (std::vector<std::string>{"DOORS", "F.TXT"})) << refused;
  }
}

// ReadRest takes a file of as many bytes as its bound, and no more.
TEST(TextFiles, ReadRestTakesUpToItsBound) {
  GameTree tree;
  tree.Write("F.TXT", "0123456789");
  for (std::uint64_t most : {10, 9}) {
    TextFile f;
    OpenForReading(f, tree.Host("F.TXT"));
    std::string bytes;
    ReadRest(f, &bytes, most);
    EXPECT_EQ(TakeError(), most == 10 ? 0 : kErrTooLong) << most;
    EXPECT_EQ(bytes, most == 10 ? "0123456789" : "") << most;
    CloseFile(f);
    EXPECT_EQ(TakeError(), 0);
  }
}

TEST(TextFiles, SlashesReachTheSameFile) {
  GameTree tree;
  tree.Write("DOORS/F.TXT", "same\r\n");
  std::string slashed = tree.Dos("DOORS/F.TXT");
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  TextFile f;
#ifndef _WIN32
  OpenForReading(f, slashed);
  setenv("DOS_DRIVES", ("C=" + tree.root()).c_str(), 1);
  DropError();
#endif
  OpenForReading(f, slashed);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(ReadLine(f).view(), "same");
  CloseFile(f);
  EXPECT_EQ(TakeError(), 0);
}

TEST(PendingError, EverythingWaits) {
  GameTree tree;
  tree.Write("F.TXT", "a\r\n");
  TestSystem sys;
  sys.input = "typed\n";
  UseSystem use(sys);
  TextFile f;
  OpenForReading(f, tree.Host("F.TXT"));
  SetError(7);
  EXPECT_EQ(ReadLine(f).view(), "");
  EXPECT_TRUE(AtEnd(f));
  ConsoleWrite("hidden");
  ConsoleWriteLine("hidden");
  ConsoleWriteInPlace("hidden");
  const std::string_view pieces[] = {"hidden", "too"};
  ConsoleWriteInPlace(pieces, "-");
  EXPECT_EQ(ConsoleReadLine().view(), "");
  DeleteFile(tree.Host("F.TXT"));
  CloseFile(f);
  EXPECT_EQ(TakeError(), 7);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(sys.output, "");
  EXPECT_TRUE(tree.Exists("F.TXT"));
  EXPECT_EQ(ConsoleReadLine().view(), "typed");
  EXPECT_EQ(ReadLine(f).view(), "a");
  CloseFile(f);
  EXPECT_EQ(TakeError(), 0);
}

TEST(PendingError, WrongStateFails) {
  TextFile f;
  ReadLine(f);
  EXPECT_NE(TakeError(), 0);
  WriteText(f, "x");
  EXPECT_NE(TakeError(), 0);
  CloseFile(f);
  EXPECT_NE(TakeError(), 0);
}

TEST(Console, LinesAndEndOfInput) {
  TestSystem sys;
  sys.input = "first\r\n" + std::string(300, 'k') + "\nlast";
  UseSystem use(sys);
  ConsoleWrite("a");
  ConsoleWriteLine("b");
  EXPECT_EQ(sys.output, "ab\r\n");
  EXPECT_EQ(ConsoleReadLine().view(), "first");
  EXPECT_EQ(ConsoleReadLine().view(), std::string(254, 'k'));
  EXPECT_EQ(ConsoleReadLine().view(), "last");
  EXPECT_EQ(ConsoleReadLine().view(), "");
  EXPECT_EQ(ConsoleReadLine().view(), "");
}

}  // namespace

namespace {

// A console that holds what it is given until it is flushed, as the host's
// does; what it lets go shows in the trace as "console <bytes>".
class HoldingConsole : public platform::Console {
 public:
  explicit HoldingConsole(TestSystem& sys) : sys_(sys) {}
  void Out(std::string_view bytes) override { held_ += bytes; }
  void OutInPlace(std::string_view bytes) override {
    held_ += bytes;
    in_place_ = true;
  }
  void Flush() override {
    if (!held_.empty()) sys_.trace.push_back("console " + held_);
    held_.clear();
    in_place_ = false;
  }
  void FlushInPlace() override {
    if (in_place_) Flush();
  }
  bool In(std::string*) override { return false; }

 private:
  TestSystem& sys_;
  std::string held_;
  bool in_place_ = false;
};

}  // namespace

// What was said is out before the file call that follows it: the console's
// bytes before an open, lock, rename, delete, look before a replacement or
// line on standard error about a file; bytes shown from where they
// lie before a read or close.
TEST(TextFiles, TheConsoleIsOutBeforeTheNextFileCall) {
  struct Case {
    const char* what;
    bool in_place;
    const char* call;  // the trace's name of the call that must come after
    void (*run)(const std::string& name);
  };
  static TextFile file;
  static FileLock lock;
  const Case cases[] = {
      {"open for reading", false, "open-read",
       [](const std::string& n) { OpenForReading(file, n); }},
      {"open for appending", false, "open-append",
       [](const std::string& n) { OpenForAppending(file, n); }},
      {"open for writing", false, "create", [](const std::string& n) { OpenForWriting(file, n); }},
      {"lock", false, "lock", [](const std::string& n) { LockForChange(lock, n); }},
      {"delete", false, "delete", [](const std::string& n) { DeleteFile(n); }},
      {"put in place", false, "rename",
       [](const std::string& n) {
         OpenForWriting(file, n);
         WriteLine(file, "new");
         ConsoleWrite("said");
         CloseFile(file);
       }},
      {"may replace", false, "may-replace", [](const std::string& n) { MayReplaceFile(n); }},
      {"tell", false, "tell", [](const std::string& n) { TellAboutFile(n, "kept as it was"); }},
      {"read, shown in place", true, "read",
       [](const std::string& n) {
         OpenForReading(file, n);
         ConsoleWriteInPlace("said");
         ReadLine(file);
       }},
      {"close, shown in place", true, "close",
       [](const std::string& n) {
         OpenForReading(file, n);
         ReadLine(file);
         ConsoleWriteInPlace("said");
         CloseFile(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameTree tree;
    tree.Write("F.TXT", "old\r\n");
    TestSystem sys;
    HoldingConsole console(sys);
    UseSystem use(sys);
    platform::Console* old = platform::SetConsole(&console);
    if (!c.in_place) ConsoleWrite("said");
    c.run(tree.Host("F.TXT"));
    if (file.state != FileState::kClosed) CloseFile(file);
    Unlock(lock);
    EXPECT_EQ(TakeError(), 0);
    platform::SetConsole(old);
    auto at = std::find_if(sys.trace.begin(), sys.trace.end(), [&c](const std::string& t) {
      return t.starts_with(std::string(c.call) + " ");
    });
    EXPECT_NE(at, sys.trace.end());
    EXPECT_EQ(at == sys.trace.end() || at == sys.trace.begin() ? "" : *(at - 1), "console said");
  }
}
