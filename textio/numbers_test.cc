/*
 * Checks the reading of a 32-bit number from text against a table of accepted and refused
 * spellings, and the writing of one against fixed decimal strings. A last test joins the two,
 * feeding written numbers back to the reader across the whole signed range.
 */
#include "textio/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct NumberCase {
  std::string text;
  bool ok;
  // Compared only when ok is true; the 0 in refused rows is a filler.
  std::int32_t value;
};

TEST(TextToNumber, AcceptsAndRefuses) {
  // Based digits may fill all 32 bits and are taken as a two's complement pattern, so $FFFFFFFF is
  // -1 and a minus before it gives 1, while decimal 2147483648 is refused.
  const NumberCase cases[] = {
      {"  42", true, 42},
      {"\t42", true, 42},
      {"+42", true, 42},
      {"0042", true, 42},
      {"-0", true, 0},
      {"0", true, 0},
      {"000", true, 0},
      {"$2A", true, 42},
      {"x2a", true, 42},
      {"X2A", true, 42},
      {"0x2A", true, 42},
      {"0X2a", true, 42},
      {"0xff", true, 255},
      {"%101", true, 5},
      {"&52", true, 42},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"$FFFFFFFF", true, -1},
      {"$80000000", true, INT32_MIN},
      {"-$FFFFFFFF", true, 1},
      {"-$80000000", true, INT32_MIN},
      {"%11111111111111111111111111111111", true, -1},
      {"&37777777777", true, -1},
      {"00000000000000000000042", true, 42},
      {std::string("12\0junk", 7), true, 12},
      {"42 ", false, 0},
      {"4 2", false, 0},
      {"\r42", false, 0},
      {"\v42", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {"2147483648", false, 0},
      {"+2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"99999999999", false, 0},
      {"1.5", false, 0},
      {"1e3", false, 0},
      {"12a", false, 0},
      {"%2", false, 0},
      {"&8", false, 0},
      {"+-1", false, 0},
      {"- 1", false, 0},
      {"$-1", false, 0},
      {"00x2A", false, 0},
  };
  for (const NumberCase& c : cases) {
    // No row expects 12345, so accepting a text without storing its number fails.
    std::int32_t v = 12345;
    // Only the text's own bytes are read, though a signed number follows.
    const std::string followed = c.text + "-1";
    // Reading past the view would show: the empty text is followed by "-1", which would then be
    // accepted.
    EXPECT_EQ(TextToNumber(std::string_view(followed).substr(0, c.text.size()), &v), c.ok)
        << "text: " << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << "text: " << c.text;
    }
  }
}

TEST(NumberText, PlainDecimal) {
  EXPECT_EQ(NumberText(0).view(), "0");
  EXPECT_EQ(NumberText(-5).view(), "-5");
  EXPECT_EQ(NumberText(INT32_MIN).view(), "-2147483648");
  EXPECT_EQ(NumberText(2000000000).view(), "2000000000");
}

TEST(NumberText, AgreesWithTextToNumber) {
  // The 64-bit counter can step beyond INT32_MAX without overflow. The step, 196611, goes 21845
  // times into 2^32 - 1, so both ends of the range are tried.
  for (std::int64_t v = INT32_MIN; v <= INT32_MAX; v += 65537 * 3) {
    std::int32_t back = 0;
    ASSERT_TRUE(TextToNumber(NumberText(static_cast<std::int32_t>(v)), &back));
    EXPECT_EQ(back, v);
  }
}

}  // namespace
