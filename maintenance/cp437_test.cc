// Code page 437 in UTF-8: known characters of the table, and the bytes of
// the lower half left as they are.
#include "maintenance/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

namespace {

TEST(Cp437, KnownCharacters) {
  struct Case {
    unsigned char byte;
    char16_t code_point;
    const char* utf8;
  } cases[] = {
      {0x80, 0x00C7, "\xC3\x87"},      // C cedilla
      {0x82, 0x00E9, "\xC3\xA9"},      // e acute
      {0x9E, 0x20A7, "\xE2\x82\xA7"},  // peseta sign
      {0xB0, 0x2591, "\xE2\x96\x91"},  // light shade
      {0xC4, 0x2500, "\xE2\x94\x80"},  // box drawing, light horizontal
      {0xCD, 0x2550, "\xE2\x95\x90"},  // box drawing, double horizontal
      {0xDB, 0x2588, "\xE2\x96\x88"},  // full block
      {0xE1, 0x00DF, "\xC3\x9F"},      // sharp s
      {0xE3, 0x03C0, "\xCF\x80"},      // pi
      {0xFE, 0x25A0, "\xE2\x96\xA0"},  // black square
      {0xFF, 0x00A0, "\xC2\xA0"},      // no-break space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(kCp437High[c.byte - 0x80], c.code_point);
    std::string out;
    AppendCp437AsUtf8(std::string(1, static_cast<char>(c.byte)), &out);
    EXPECT_EQ(out, c.utf8);
  }
}

TEST(Cp437, LowerHalfStaysAndLineIsAppended) {
  std::string out = "kept ";
  AppendCp437AsUtf8("`2A\tz\x01~\x7f\x82", &out);
  EXPECT_EQ(out, std::string("kept `2A\tz\x01~\x7f\xC3\xA9"));
}

TEST(Cp437, EveryCharacterIsOneUnicodeCharacterAboveTheAsciiRange) {
  // No entry is left empty or falls back into the ASCII range.
  for (char16_t u : kCp437High) EXPECT_GE(u, 0xA0);
}

// The whole upper half as the system's own converter has code page 437.
TEST(Cp437, UpperHalfAsTheSystemConvertsIt) {
#if __has_include(<iconv.h>)
  iconv_t to_utf8 = iconv_open("UTF-8", "CP437");
  if (to_utf8 == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "iconv has no CP437";
  for (int b = 0x80; b <= 0xFF; ++b) {
    SCOPED_TRACE(b);
    char in[1] = {static_cast<char>(b)};
    char out[8];
    char* from = in;
    char* to = out;
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(to_utf8, &from, &in_left, &to, &out_left), static_cast<std::size_t>(-1));
    std::string shown;
    AppendCp437AsUtf8(std::string_view(in, 1), &shown);
    EXPECT_EQ(shown, std::string(out, to));
  }
  iconv_close(to_utf8);
#else
  GTEST_SKIP() << "no iconv";
#endif
}

}  // namespace
