#include "shell/entry.h"

#include <gtest/gtest.h>

#include "common/helpers.h"
#include "common/module_strings.h"
#include "tests/game_tree.h"

namespace {

using orvtest::GameTree;
using orvtest::TestSystem;

TEST(Entry, FindsGameFolderFromProgramPath) {
  GameTree tree;
  struct Case {
    std::string program;
    std::string game;
    std::string lord;
  } cases[] = {
      {"C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVECFG", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\",
       "C:\\DOORS\\LORD\\"},
      {"\\srv\\bbs\\orvecfg", "\\srv\\bbs\\", "\\"},
      {"orvecfg", ".\\", ".\\"},
      {"", ".\\", ".\\"},
      {"C:/SLASH/orvecfg", ".\\", ".\\"},
  };
  for (const Case& c : cases) {
    TestSystem sys(c.program);
    sys.input = "Q\n";
    tree.RunInProcess(sys, {});
    EXPECT_EQ(GameFolder.view(), c.game) << c.program;
    EXPECT_EQ(DefaultLordFolder().view(), c.lord) << c.program;
  }
}

TEST(Entry, NoMemoryForTheModuleList) {
  GameTree tree;
  TestSystem sys;
  sys.no_memory = true;
  EXPECT_EQ(tree.RunInProcess(sys, {"DEFAULTS"}), kExitNoMemory);
  EXPECT_EQ(sys.output, "");
  EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({}));
}

// The program as a process: it names its folder as DOS does (through
// DOS_DRIVES on POSIX), shows the menu for a word it does not know, and
// ends with 0 on Q, writing nothing.
TEST(Entry, OtherWordShowsTheMenuOfItsDosFolder) {
  GameTree tree;
  orvtest::RunResult r = tree.Run({"HELP"}, "Q\n");
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, orvtest::MenuScreen());
  EXPECT_NE(r.out.find("orvelt folder: " + tree.DosOrvelt() + "\r\n"), std::string::npos);
  EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({}));
}

}  // namespace
