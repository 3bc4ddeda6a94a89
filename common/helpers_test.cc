#include "common/helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "common/module_strings.h"
#include "tests/test_system.h"

namespace {

using orvtest::TestSystem;
using orvtest::UseSystem;

TEST(Text, CutAt255) {
  Text t = std::string(300, 'a');
  EXPECT_EQ(t.size(), 255u);
  t = "abc";
  t += std::string(300, 'b');
  EXPECT_EQ(t.size(), 255u);
  t += 'c';
  EXPECT_EQ(t.back(), 'b');
  EXPECT_EQ(Join({std::string(200, 'x'), std::string(100, 'y')}).size(), 255u);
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
    TestSystem sys;
    sys.input = c.typed + "\n";
    UseSystem use(sys);
    EXPECT_EQ(AskWithDefault("Choice", c.def).view(), c.answer);
    EXPECT_EQ(sys.output, "Choice [" + c.def + "]: ");
  }
}

TEST(TrimBlanks, ControlCodesAreBlanks) {
  EXPECT_EQ(TrimBlanks(std::string("\0\t a b \x1f\r", 9)).view(), "a b");
  EXPECT_EQ(TrimBlanks("   ").view(), "");
  EXPECT_EQ(TrimBlanks("\x7f" "x\xff").view(), "\x7f" "x\xff");
}

TEST(UpperCase, AsciiLettersOnly) {
  EXPECT_EQ(UpperCase("abz AZ 09 !@[`{ \x80\xe9").view(), "ABZ AZ 09 !@[`{ \x80\xe9");
}

TEST(WithBackslash, Cases) {
  EXPECT_EQ(WithBackslash("C:").view(), "C:\\");
  EXPECT_EQ(WithBackslash("C:\\LORD\\").view(), "C:\\LORD\\");
  EXPECT_EQ(WithBackslash("C:\\LORD").view(), "C:\\LORD\\");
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

TEST(LordPath, FolderAndName) {
  LordFolder.clear();
  EXPECT_EQ(LordPath("3RDPARTY.DAT").view(), "3RDPARTY.DAT");
  LordFolder = "C:\\LORD\\";
  EXPECT_EQ(LordPath("LOGNOW.TXT").view(), "C:\\LORD\\LOGNOW.TXT");
  LordFolder.clear();
}

}  // namespace
