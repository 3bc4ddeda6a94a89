// Numbers in text: see numbers.h.
#include "textio/numbers.h"

namespace {

// Letters get their hex value whatever the base is, and 99 lies above every base, so the caller's
// one test d >= base refuses both "12a" and "1.5".
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

}  // namespace

bool TextToNumber(std::string_view text, std::int32_t* value) {
  // Text from the first NUL on is ignored; without one, find gives npos and the whole text stays.
  text = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size()) {
    char c = text[i];
    if (c == '$' || c == 'x' || c == 'X') {
      base = 16;
      ++i;
    } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
      base = 16;
      i += 2;
    } else if (c == '%') {
      base = 2;
      ++i;
    } else if (c == '&') {
      base = 8;
      ++i;
    }
  }
  // Blanks, a sign or a base mark with no digit after them are no number.
  if (i == text.size()) return false;
  std::uint64_t n = 0;
  for (; i < text.size(); ++i) {
    int d = DigitValue(text[i]);
    if (d >= base) return false;
    n = n * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Tested after each digit, so n enters the next step below 2^32 and can't overflow 64 bits,
    // however many digits follow.
    if (n > 0xFFFFFFFFu) return false;
  }
  if (base == 10) {
    if (n > (negative ? 2147483648u : 2147483647u)) return false;
    *value = static_cast<std::int32_t>(negative ? 0u - static_cast<std::uint32_t>(n) : n);
    return true;
  }
  // Other bases give the 32 bits themselves: $FFFFFFFF is -1, and -$FFFFFFFF negates that to 1.
  std::uint32_t bits = static_cast<std::uint32_t>(n);
  *value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return true;
}

Text NumberText(std::int32_t value) {
  char digits[12];
  int len = 0;
  // Negated as unsigned, since -INT32_MIN doesn't fit in an int32_t.
  std::uint32_t n =
      value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[len++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  Text t;
  if (value < 0) t += '-';
  while (len > 0) t += digits[--len];
  return t;
}
