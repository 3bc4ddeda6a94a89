// End-to-end tests of the set-up menu: the screen, the choice, and the
// settings check and folder prompt of the install and uninstall choices.
#include "shell/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game_tree.h"
#include "tests/test_data.h"

namespace {

using orvtest::Call;
using orvtest::Crlf;
using orvtest::DefaultCfg;
using orvtest::GameTree;
using orvtest::HandMadeCfg;
using orvtest::kCfg;
using orvtest::kDosLord;
using orvtest::kDosOrvelt;
using orvtest::NamesSettingsFile;
using orvtest::Op;
using orvtest::TestSystem;

const std::string kFolderPrompt = "Your LORD folder [" + std::string(kDosLord) + "]: ";
// What install says in a tree without 3RDPARTY.DAT.
const std::string kCannotInstall =
    Crlf("Cannot read " + std::string(kDosLord) + "3RDPARTY.DAT - is " + std::string(kDosLord) +
         " your LORD folder?\n");
const std::string kNoValidCfg =
    Crlf("No valid ORVELT.CFG yet - writing the defaults (change them with C).\n");

TEST(Menu, EnterAndQQuit) {
  // Input that runs out acts as Enter.
  for (std::string typed : {"\n", "", " \t \n", "q\n", "quit\n", "Q!\n", "  queue  \n"}) {
    GameTree tree;
    orvtest::RunResult r = tree.Run({}, typed);
    EXPECT_EQ(r.code, 0) << typed;
    EXPECT_EQ(r.out, orvtest::MenuScreen()) << typed;
    EXPECT_EQ(tree.List(orvtest::kOrvelt), orvtest::WithProgram({})) << typed;
  }
}

TEST(Menu, OtherAnswersShowTheMenuAgain) {
  // Unknown letters, a digit and punctuation show the menu again without a
  // word; a lower-case letter with blanks chooses like its capital. U takes
  // the default folder on Enter, and the folder typed otherwise.
  GameTree tree;
  const std::string typed = tree.Dos("DOORS/");
  orvtest::RunResult r = tree.Run({}, "X\n7\n?\n-Q\n u \n\nU\n" + typed + "\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orvtest::MenuScreen() + orvtest::MenuScreen() + orvtest::MenuScreen() +
                       orvtest::MenuScreen() + orvtest::MenuScreen() + kFolderPrompt +
                       Crlf("Cannot read " + std::string(kDosLord) + "3RDPARTY.DAT.\n") +
                       orvtest::MenuScreen() + kFolderPrompt +
                       Crlf("Cannot read " + typed + "3RDPARTY.DAT.\n") + orvtest::MenuScreen());
}

TEST(Menu, InstallWithoutValidSettingsWritesTheDefaults) {
  struct Case {
    const char* what;
    bool cfg;           // an ORVELT.CFG is there at first
    bool create_fails;  // ORVELT.CFG can't be written
  } cases[] = {
      {"no file", false, false},
      {"invalid file", true, false},
      {"no file, not writable", false, true},
  };
  std::string defaults = DefaultCfg();
  for (const Case& c : cases) {
    GameTree tree;
    if (c.cfg) tree.Write(kCfg, "NEWS = maybe\r\n");
    TestSystem sys;
    if (c.create_fails) {
      sys.fault = [](const Call& call) {
        return call.op == Op::kCreate && NamesSettingsFile(call) ? 5 : 0;
      };
    }
    sys.input = "I\n\n";
    EXPECT_EQ(tree.RunInProcess(sys, {}), 0) << c.what;
    EXPECT_EQ(sys.output, orvtest::MenuScreen() + kNoValidCfg + kFolderPrompt + kCannotInstall +
                              orvtest::MenuScreen())
        << c.what;
    if (c.create_fails) {
      EXPECT_FALSE(tree.Exists(kCfg)) << c.what;
    } else {
      EXPECT_EQ(tree.Read(kCfg), defaults) << c.what;
    }
  }
}

TEST(Menu, InstallWithValidSettingsLeavesTheFile) {
  GameTree tree;
  tree.Write(kCfg, HandMadeCfg());
  orvtest::RunResult r = tree.Run({}, "I\n\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, orvtest::MenuScreen() + kFolderPrompt + kCannotInstall + orvtest::MenuScreen());
  EXPECT_EQ(tree.Read(kCfg), HandMadeCfg());
}

TEST(Menu, InstallWhenSettingsFileUnreadableSkipsTheSave) {
  // Start-up reads the file; choice I's reload finds it there but can't read
  // it: no message and no attempt to write it, straight to the folder.
  GameTree tree;
  tree.Write(kCfg, HandMadeCfg());
  TestSystem sys;
  int opens = 0;
  bool created = false;
  sys.fault = [&](const Call& c) {
    if (!NamesSettingsFile(c)) return 0;
    if (c.op == Op::kCreate) created = true;
    return c.op == Op::kOpenRead && ++opens > 1 ? 5 : 0;
  };
  sys.input = "I\n\n";
  EXPECT_EQ(tree.RunInProcess(sys, {}), 0);
  EXPECT_EQ(sys.output,
            orvtest::MenuScreen() + kFolderPrompt + kCannotInstall + orvtest::MenuScreen());
  EXPECT_EQ(opens, 2);
  EXPECT_FALSE(created);
  EXPECT_EQ(tree.Read(kCfg), HandMadeCfg());
}

// Each choice finds its files afresh: a log that the game wrote, in lower
// case, while the menu waited is shown by the next V.
TEST(Menu, EachChoiceFindsItsFilesAfresh) {
  GameTree tree;
  TestSystem sys;
  int opens = 0;
  sys.fault = [&](const Call& c) {
    if (c.op == Op::kOpenRead && c.name.ends_with("ORVELT.LOG") && ++opens == 2) {
      tree.Write(std::string(orvtest::kOrvelt) + "orvelt.log", "played\r\n");
    }
    return 0;
  };
  sys.input = "V\nV\n";
  EXPECT_EQ(tree.RunInProcess(sys, {}), 0);
  EXPECT_EQ(sys.output, orvtest::MenuScreen() + Crlf("No ORVELT.LOG yet.\n") +
                            orvtest::MenuScreen() + Crlf("played\n") + orvtest::MenuScreen());
}

}  // namespace
