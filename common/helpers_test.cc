/*
 * Checks that a cut text stays marked through copies, joins, helpers and file paths, and how
 * prompts, trimming, upper-casing and folder steps treat their edge cases. Most tests run a table
 * of cases through one loop. The folder and path functions take no arguments but read the shared
 * GameFolder and LordFolder, so the tests set these first and reset or empty them at the end, lest
 * a later test start with a leftover folder. The prompt test gives each case a test system of its
 * own.
 */
#include "common/helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "common/file_names.h"
#include "common/module_strings.h"
#include "tests/test_system.h"

namespace {

using orvtest::TestSystem;
using orvtest::UseSystem;

// Every way of building a text from a cut one, or of cutting one, leaves it
// marked; a text that fits stays unmarked.
TEST(Text, CutMarkFollowsTheText) {
  const std::string long_name(300, 'a');
  const Text cut = long_name;
  const Text whole = std::string(255, 'w');
  Text popped = cut;
  // Now 254 characters, which would fit, but pop_back changes only the length. WithBackslash below
  // therefore has room for its backslash, and the mark it shows can only come from its argument.
  popped.pop_back();
  Text assigned;
  assigned = cut;
  Text appended = "x";
  appended += cut;
  Text char_over = whole;
  // The text is full, so the backslash is lost; this is the smallest possible overflow.
  char_over += '\\';
  struct Case {
    const char* how;
    Text text;
    bool cut;
  } cases[] = {
      {"from a long string", cut, true},
      {"of exactly 255", whole, false},
      {"copied", Text(cut), true},
      {"assigned", assigned, true},
      {"shortened", popped, true},
      {"short += cut", appended, true},
      {"255 += char", char_over, true},
      {"Join overflowing", Join({std::string(200, 'x'), std::string(100, 'y')}), true},
      {"Join with a cut piece", Join({Text(long_name), ""}), true},
      {"Join that fits", Join({"C:\\", "X"}), false},
      {"TrimBlanks", TrimBlanks(Join({" ", cut})), true},
      {"UpperCase", UpperCase(cut), true},
      {"WithBackslash", WithBackslash(popped), true},
      {"WithBackslash of 255", WithBackslash(whole), true},
      {"WithBackslash that fits", WithBackslash("C:\\LORD"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text.cut(), c.cut) << c.how;
  Text cleared = cut;
  // Besides assigning a new value, clear is what takes a mark away.
  cleared.clear();
  EXPECT_FALSE(cleared.cut());
  cleared = "fresh";
  EXPECT_FALSE(cleared.cut());

  // The folders derived from a cut orvelt folder, and the names on them.
  GameFolder = Join({"C:\\", std::string(260, 'D'), "\\"});
  EXPECT_TRUE(DefaultLordFolder().cut());
  EXPECT_TRUE(SettingsFilePath().cut());
  // The mark passes through the shared folder into paths built on it later.
  LordFolder = DefaultLordFolder();
  EXPECT_TRUE(ModuleListFilePath().cut());
  ResetModuleStrings();
  EXPECT_FALSE(ModuleListFilePath().cut());
}

TEST(AskWithDefault, PromptTrimAndDefault) {
  struct Case {
    std::string typed;
    std::string def;
    std::string answer;
  } cases[] = {
      {"", "Q", "Q"},
      {"  \t ", "Q", "Q"},
      {"  word  ", "Q", "word"},
      {"Mixed Case", "Q", "Mixed Case"},
      {"", " padded ", " padded "},
  };
  for (const Case& c : cases) {
    // A fresh system for each case keeps the output to one prompt. It is declared before the
    // UseSystem, so it is destroyed after it.
    TestSystem sys;
    sys.input = c.typed + "\n";
    UseSystem use(sys);
    EXPECT_EQ(AskWithDefault("Choice", c.def).view(), c.answer);
    EXPECT_EQ(sys.output, "Choice [" + c.def + "]: ");
  }
}

TEST(TrimBlanks, ControlCodesAreBlanks) {
  // The length is given because the text starts with a zero code, where a plain C string would
  // end. The blank between a and b stays.
  EXPECT_EQ(TrimBlanks(std::string("\0\t a b \x1f\r", 9)).view(), "a b");
  EXPECT_EQ(TrimBlanks("   ").view(), "");
  // Code 255 would be -1 as a signed char and pass for a blank without the unsigned comparison in
  // IsBlank.
  EXPECT_EQ(TrimBlanks("\x7f"
                       "x\xff")
                .view(),
            "\x7f"
            "x\xff");
}

TEST(UpperCase, AsciiLettersOnly) {
  EXPECT_EQ(UpperCase("abz AZ 09 !@[`{ \x80\xe9").view(), "ABZ AZ 09 !@[`{ \x80\xe9");
}

TEST(WithBackslash, Cases) {
  EXPECT_EQ(WithBackslash("C:").view(), "C:\\");
  EXPECT_EQ(WithBackslash("C:\\LORD\\").view(), "C:\\LORD\\");
  EXPECT_EQ(WithBackslash("C:\\LORD").view(), "C:\\LORD\\");
  // Only a backslash counts as an ending, so one is added even after a slash.
  EXPECT_EQ(WithBackslash("C:/LORD/").view(), "C:/LORD/\\");
  EXPECT_EQ(WithBackslash("").view(), "");
  EXPECT_EQ(WithBackslash(std::string(255, 'x')).view(), std::string(255, 'x'));
}

TEST(DefaultLordFolder, TwoLevelsUp) {
  struct Case {
    const char* game;
    const char* lord;
  } cases[] = {
      {"C:\\DOORS\\LORD\\IGMS\\ORVELT\\", "C:\\DOORS\\LORD\\"},
      {"C:\\DOORS\\LORD\\ORVELT\\", "C:\\DOORS\\"},
      {"C:\\LORD\\ORVELT\\", "C:\\"},
      {"C:\\X\\", "C:\\X\\"},
      {"C:\\", "C:\\"},
      {".\\", ".\\"},
  };
  for (const Case& c : cases) {
    GameFolder = c.game;
    EXPECT_EQ(DefaultLordFolder().view(), c.lord) << c.game;
  }
  GameFolder.clear();
}

// Each file on its own folder, joined as the folder is (with no backslash
// added), and an empty folder giving the bare name.
TEST(FileNames, EachOnItsFolder) {
  struct Case {
    Text (*path)();
    const char* game;
    const char* lord;
    const char* expected;
  } cases[] = {
      {SettingsFilePath, "C:\\ORV\\", "C:\\LORD\\", "C:\\ORV\\ORVELT.CFG"},
      {GameDataFilePath, "C:\\ORV\\", "C:\\LORD\\", "C:\\ORV\\ORVELT.DAT"},
      {ActivityLogFilePath, ".\\", "", ".\\ORVELT.LOG"},
      {ModuleListFilePath, "C:\\ORV\\", "", "3RDPARTY.DAT"},
      {ModuleListFilePath, "C:\\ORV\\", "C:\\LORD\\", "C:\\LORD\\3RDPARTY.DAT"},
      {NewsFilePath, "", "C:\\LORD", "C:\\LORDLOGNOW.TXT"},
  };
  // Both folders are set for every case, so a path built on the wrong one would show. C:\LORD
  // without its backslash gives C:\LORDLOGNOW.TXT.
  for (const Case& c : cases) {
    GameFolder = c.game;
    LordFolder = c.lord;
    EXPECT_EQ(c.path().view(), c.expected) << c.game << " " << c.lord;
  }
  ResetModuleStrings();
}

}  // namespace
