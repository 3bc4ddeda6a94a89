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
      {"C:\\DOORS\\LORD\\IGMS\\ORVELT\\ORVECFG", "C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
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

TEST(Entry, RealProcessWithDosDrives) {
  GameTree tree;
  orvtest::RunResult r = tree.Run({"HELP"}, "Q\n");
  EXPECT_EQ(r.code, 0);
}

}  // namespace
