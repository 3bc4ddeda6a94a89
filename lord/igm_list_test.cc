#include "lord/igm_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/module_strings.h"
#include "tests/game_tree.h"
#include "tests/test_data.h"
#include "textio/textfile.h"

namespace {

using orvtest::GameTree;
using orvtest::kList;
using orvtest::Numbered;
using orvtest::Op;
using orvtest::TestSystem;
using orvtest::UseSystem;

std::vector<std::string> Loaded() {
  std::vector<std::string> lines;
  for (int k = 0; k < IgmList.count; ++k) lines.push_back(std::string(IgmLine(k)));
  return lines;
}

// The module list reserved for each test, as the entry does at start.
class IgmListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DropError();
    ASSERT_TRUE(ReserveIgmList());
    GameFolder = "C:\\GAMES\\MOD\\";
  }
  void TearDown() override {
    ReleaseIgmList();
    ResetModuleStrings();
    DropError();
  }

  std::string Path() const { return tree.Host(kList); }

  GameTree tree;
};

TEST_F(IgmListTest, IsModuleEntry) {
  struct Case {
    std::string line;
    bool entry;
  } cases[] = {
      {"c:\\games\\mod\\orvelt.exe * c:\\lord\\", true},
      {"D:\\OLD\\ORVELT.EXE", true},
      {"C:\\GAMES\\MOD\\ORVELT.EXEC", true},
      {"orvelt.exe", true},
      {"C:\\GAMES\\MOD\\ORVELT *", true},
      {"C:\\GAMES\\MOD\\ORVELT", true},
      {"c:\\games\\mod\\Orvelt", true},
      {"ORVELT C:\\GAMES\\MOD\\OTHER.EXE", true},
      // The word last on a line of the full 255 characters.
      {"C:\\GAMES\\MOD\\" + std::string(236, 'x') + "ORVELT", true},
      {"D:\\OLD\\ORVELT *", false},
      {"D:\\OLD\\ORVELT", false},
      {"C:\\GAMES\\MOD\\ORVELTX.EXE", false},
      {"C:\\GAMES\\MODX\\ORVELT *", false},
      {"C:\\GAMES\\MOD\\OTHER.EXE", false},
      {"C:\\GAMES\\MOD\\ORVELT.EX", false},
      {std::string(ModuleDisplayName), false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsModuleEntry(c.line), c.entry) << c.line;
  // A folder named by its host path may hold small letters, in either case
  // on the line.
  GameFolder = "\\srv\\bbs\\Orvelt\\";
  EXPECT_TRUE(IsModuleEntry("\\SRV\\bbs\\orvelt\\ORVELT *"));
}

// Every list of up to five lines of these kinds: the table-wide search finds,
// from each line on, the line a look at every line would find.
TEST_F(IgmListTest, NextModuleEntryFindsWhatEveryLineShows) {
  const std::string kinds[] = {
      "",                              // no letter at all
      "V",                             // the letter alone, first and last
      "a vv",                          // the other case, twice
      "c:\\games\\mod\\orvelt.exe *",  // an entry, in lower case
      "ORVELT.EXE",                    // an entry whose V is the table's third byte
      "D:\\OLD\\ORVELT *",             // the word, but not an entry
      "plain",                         // neither letter
  };
  constexpr int kKinds = 7;
  for (int length = 0; length <= 5; ++length) {
    int combinations = 1;
    for (int i = 0; i < length; ++i) combinations *= kKinds;
    for (int code = 0; code < combinations; ++code) {
      IgmList.count = 0;
      std::vector<std::string> lines;
      for (int i = 0, c = code; i < length; ++i, c /= kKinds) {
        lines.push_back(kinds[c % kKinds]);
        AddIgmLine(lines.back());
      }
      for (int from = 0; from <= length; ++from) {
        int expected = from;
        while (expected < length && !IsModuleEntry(lines[static_cast<std::size_t>(expected)])) {
          ++expected;
        }
        ASSERT_EQ(NextModuleEntry(from), expected)
            << "list " << code << " of " << length << " lines, from " << from;
      }
    }
  }
}

// The last case shows the cut: 13 characters of game folder, 10 of file name and 3 of " * " leave
// 255 - 26 = 229 for the LORD folder.
TEST_F(IgmListTest, ModuleEntryLine) {
  struct Case {
    std::string game;
    std::string folder;
    std::string line;
  } cases[] = {
      {"C:\\GAMES\\MOD\\", "C:\\LORD\\", "C:\\GAMES\\MOD\\ORVELT.EXE * C:\\LORD\\"},
      {"C:\\GAMES\\MOD\\", "", "C:\\GAMES\\MOD\\ORVELT.EXE * "},
      {"C:\\GAMES\\MOD\\", "c:\\lord\\", "C:\\GAMES\\MOD\\ORVELT.EXE * c:\\lord\\"},
      {".\\", "..\\", ".\\ORVELT.EXE * ..\\"},
      {"C:\\GAMES\\MOD\\", std::string(250, 'f'),
       "C:\\GAMES\\MOD\\ORVELT.EXE * " + std::string(229, 'f')},
  };
  for (const Case& c : cases) {
    GameFolder = c.game;
    Text line = ModuleEntryLine(c.folder);
    EXPECT_EQ(line.view(), c.line) << c.folder;
    EXPECT_TRUE(IsModuleEntry(line)) << c.folder;
  }
}

// A folder of 250 characters leaves room for 5 of the file name, hence "3RDPA".
TEST_F(IgmListTest, UseLordFolder) {
  struct Case {
    std::string folder;
    std::string path;
  } cases[] = {
      {"", "3RDPARTY.DAT"},
      {"C:\\LORD\\", "C:\\LORD\\3RDPARTY.DAT"},
      {std::string(250, 'f'), std::string(250, 'f') + "3RDPA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UseLordFolder(c.folder).view(), c.path);
    EXPECT_EQ(LordFolder.view(), c.folder);
  }
}

// Loads `bytes` and, when the whole file fitted, saves the list back: what is
// loaded, whether the file was cut, and what the save writes.
TEST_F(IgmListTest, LoadAndSaveBack) {
  using V = std::vector<std::string>;
  // The longest line a Text holds: the cases put a line end, a Ctrl-Z or one more character right
  // after it, and only the extra character makes the list count as cut.
  std::string x255(255, 'x');
  std::vector<std::string> l250;
  for (int k = 1; k <= 250; ++k) l250.push_back(std::string(1, 'L').append(std::to_string(k)));
  struct Case {
    const char* what;
    std::string bytes;
    V lines;
    bool cut;
    std::string saved;
  } cases[] = {
      {"CR LF kept byte for byte", "a\r\n\r\nb\r\n", V{"a", "", "b"}, false, "a\r\n\r\nb\r\n"},
      {"LF", "a\nb\n", V{"a", "b"}, false, "a\r\nb\r\n"},
      {"CR", "a\rb\r", V{"a", "b"}, false, "a\r\nb\r\n"},
      {"no last line end", "a\r\nb", V{"a", "b"}, false, "a\r\nb\r\n"},
      {"empty", "", V{}, false, ""},
      {"Ctrl-Z and what follows dropped",
       "a\r\n\x1a"
       "b\r\n",
       V{"a"}, false, "a\r\n"},
      {"Ctrl-Z inside a line",
       "ab\x1a"
       "cd\r\n",
       V{"ab"}, false, "ab\r\n"},
      {"control and high bytes", std::string("t\tn\0\x80\xff\r\n", 8),
       V{std::string("t\tn\0\x80\xff", 6)}, false, std::string("t\tn\0\x80\xff\r\n", 8)},
      {"255 characters", x255 + "\r\nz", V{x255, "z"}, false, x255 + "\r\nz\r\n"},
      {"255 characters then CR", x255 + "\r", V{x255}, false, x255 + "\r\n"},
      {"255 characters then Ctrl-Z",
       x255 + "\x1a"
              "more",
       V{x255}, false, x255 + "\r\n"},
      {"256 characters", x255 + "y\r\nz", V{x255, "z"}, true, ""},
      {"300 characters", std::string(300, 'x') + "\r\nz\r\n", V{x255, "z"}, true, ""},
      {"300 characters last", "a\r\n" + std::string(300, 'x'), V{"a", x255}, true, ""},
      {"250 lines", Numbered(250), l250, false, Numbered(250)},
      {"250 lines then Ctrl-Z",
       Numbered(250) + "\x1a"
                       "L251\r\n",
       l250, false, Numbered(250)},
      {"251 lines", Numbered(251), l250, true, ""},
      {"250 lines then an empty one", Numbered(250) + "\r\n", l250, true, ""},
      {"260 lines", Numbered(260), l250, true, ""},
  };
  for (const Case& c : cases) {
    tree.Write(kList, c.bytes);
    ASSERT_TRUE(LoadIgmList(Path())) << c.what;
    EXPECT_EQ(Loaded(), c.lines) << c.what;
    EXPECT_EQ(IgmList.cut, c.cut) << c.what;
    // A cut table holds only part of the file and must not be written back, so `saved` is empty in
    // those cases and is not compared.
    if (c.cut) continue;
    // Other bytes go into the file first, so that the comparison below can pass only on what the
    // save wrote.
    tree.Write(kList, "old");
    ASSERT_TRUE(SaveIgmList(Path())) << c.what;
    EXPECT_EQ(tree.Read(kList), c.saved) << c.what;
  }
}

// A load must drop the lines and the `cut` of the one before it, and a file that can't be opened
// must leave no lines.
TEST_F(IgmListTest, LoadStartsAfresh) {
  tree.Write(kList, std::string(300, 'x') + "\r\nb\r\n");
  ASSERT_TRUE(LoadIgmList(Path()));
  EXPECT_TRUE(IgmList.cut);
  tree.Write(kList, "c\r\n");
  ASSERT_TRUE(LoadIgmList(Path()));
  EXPECT_EQ(Loaded(), std::vector<std::string>{"c"});
  EXPECT_FALSE(IgmList.cut);
  EXPECT_FALSE(LoadIgmList(tree.Host("DOORS/LORD/MISSING.DAT")));
  EXPECT_EQ(IgmList.count, 0);
  EXPECT_EQ(TakeError(), 0);
}

// Any failed open, read or close makes the load false and leaves no error
// pending; a read failing after the first buffer is one failing part way.
TEST_F(IgmListTest, LoadFailures) {
  struct Case {
    Op op;
    int nth;  // fail the nth call of that kind on the list
  } cases[] = {{Op::kOpenRead, 1}, {Op::kRead, 1}, {Op::kRead, 2}, {Op::kClose, 1}};
  for (const Case& c : cases) {
    tree.Write(kList, "a\r\nb\r\n");
    TestSystem sys;
    int seen = 0;
    // `seen` goes up only for a call of the wanted kind on the list, as && stops at the first
    // false part; the nth such call gets error 5.
    sys.fault = [&](const orvtest::Call& call) {
      return call.op == c.op && call.name.find("3RDPARTY.DAT") != std::string::npos &&
                     ++seen == c.nth
                 ? 5
                 : 0;
    };
    UseSystem use(sys);
    EXPECT_FALSE(LoadIgmList(Path())) << OpName(c.op) << " " << c.nth;
    // Shows that the failing call was reached and that no further call of its kind followed it.
    EXPECT_EQ(seen, c.nth) << OpName(c.op);
    EXPECT_EQ(TakeError(), 0);
  }
}

// A save that fails anywhere gives false and leaves the old file as it was.
TEST_F(IgmListTest, SaveFailuresKeepTheOldFile) {
  const std::string old = "old 1\nold 2\n";
  struct Case {
    Op op;
    int rc;
  } cases[] = {
      {Op::kCreate, 5}, {Op::kWrite, platform::kErrShortWrite},
      {Op::kWrite, 28}, {Op::kSync, 5},
      {Op::kClose, 5},  {Op::kCommit, 5},
  };
  for (const Case& c : cases) {
    tree.Write(kList, old);
    IgmList.count = 0;
    for (int k = 0; k < 20; ++k) AddIgmLine(std::string(100, 'n'));
    TestSystem sys;
    sys.fault = [&](const orvtest::Call& call) { return call.op == c.op ? c.rc : 0; };
    {
      UseSystem use(sys);
      EXPECT_FALSE(SaveIgmList(Path())) << OpName(c.op);
    }
    EXPECT_EQ(TakeError(), 0);
    EXPECT_EQ(tree.Read(kList), old) << OpName(c.op);
    // The folder must list just these two names: a failed save leaves no half-written file beside
    // the list.
    EXPECT_EQ(tree.List(orvtest::kLord), (std::vector<std::string>{"3RDPARTY.DAT", "IGMS"}))
        << OpName(c.op);
  }
}

// Lines taken out of the middle, the start or the end move the rest up,
// and lines added afterwards follow the last one.
TEST_F(IgmListTest, RemoveLinesKeepsTheRestInOrder) {
  // In the case `4, 2` one line more is asked for than the list of five has left, so only "eeeee"
  // goes.
  struct Case {
    int k, n;
    std::vector<std::string> left;
  } cases[] = {
      {0, 2, {"ccc", "", "eeeee", "new"}},     {1, 2, {"a", "", "eeeee", "new"}},
      {3, 2, {"a", "bb", "ccc", "new"}},       {4, 2, {"a", "bb", "ccc", "", "new"}},
      {2, 1, {"a", "bb", "", "eeeee", "new"}},
  };
  for (const Case& c : cases) {
    IgmList.count = 0;
    for (const char* line : {"a", "bb", "ccc", "", "eeeee"}) AddIgmLine(line);
    RemoveIgmLines(c.k, c.n);
    // A line added after the removal lands in the right place only if the ends and the count were
    // both brought in step with the characters.
    AddIgmLine("new");
    EXPECT_EQ(Loaded(), c.left) << c.k << " " << c.n;
  }
  IgmList.count = 0;
  AddIgmLine(std::string(300, 'x'));
  EXPECT_EQ(IgmLine(0), std::string(255, 'x'));
}

// No fault is set up here: the refusal comes from the read-only state of the file itself.
TEST_F(IgmListTest, SaveRefusedByReadOnlyFile) {
  tree.Write(kList, "old\r\n");
  tree.SetReadOnly(kList);
  IgmList.count = 0;
  AddIgmLine("new");
  EXPECT_FALSE(SaveIgmList(Path()));
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(tree.Read(kList), "old\r\n");
}

}  // namespace
