// The text type's limit and the shared character rules.
#include <gtest/gtest.h>

#include <string>

#include "base/chars.h"
#include "base/text.h"

namespace {

TEST(Text, CutAt255) {
  Text t = std::string(300, 'a');
  EXPECT_EQ(t.size(), 255u);
  t = "abc";
  // Only 252 of the 300 b's are taken, since 3 characters are already there.
  t += std::string(300, 'b');
  EXPECT_EQ(t.size(), 255u);
  // At 255 a further character is dropped and only sets the cut mark, so the last one stays b.
  t += 'c';
  EXPECT_EQ(t.back(), 'b');
  EXPECT_EQ(Join({std::string(200, 'x'), std::string(100, 'y')}).size(), 255u);
}

TEST(UpperChar, OnlyAsciiLetters) {
  EXPECT_EQ(UpperChar('a'), 'A');
  EXPECT_EQ(UpperChar('z'), 'Z');
  // 64, 91, 96 and 123 lie just outside A-Z and a-z.
  for (int c : {64, 91, 96, 123, 48, 57, 128, 200, 255}) {
    EXPECT_EQ(UpperChar(static_cast<char>(c)), static_cast<char>(c)) << c;
  }
}

TEST(IsBlank, CodesUpTo32) {
  for (int c : {0, 9, 10, 13, 31, 32}) EXPECT_TRUE(IsBlank(static_cast<char>(c))) << c;
  for (int c : {33, 127, 128, 160, 255}) EXPECT_FALSE(IsBlank(static_cast<char>(c))) << c;
}

}  // namespace
