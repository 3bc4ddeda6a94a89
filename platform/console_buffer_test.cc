// The console's buffers: lines kept to 254 bytes in memory that does not
// grow, the prompt handed to a line editor, and the locale names that mean
// UTF-8.
#include "platform/console_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/system.h"

namespace platform {
namespace {

// The keyboard side: `feed` bytes of `fill` then `rest`, in blocks as a pipe
// gives them; the screen side gathered in `shown`.
std::size_t feed = 0;
char fill = 'x';
std::string rest;
std::string shown;

std::size_t Read(char* buf, std::size_t cap) {
  std::size_t n = 0;
  while (n < cap && feed > 0) {
    buf[n++] = fill;
    --feed;
  }
  while (n < cap && !rest.empty()) {
    buf[n++] = rest.front();
    rest.erase(0, 1);
  }
  return n;
}

void Write(const char* bytes, std::size_t size) { shown.append(bytes, size); }

TEST(ConsoleBuffer, LineKeepsItsFirst254BytesAndDropsTheRest) {
  struct Case {
    std::size_t length;
    std::size_t kept;
  } cases[] = {{0, 0}, {253, 253}, {254, 254}, {255, 254}, {300, 254}, {8 << 20, 254}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    feed = c.length;
    rest = "\nnext\nlast";
    auto console = std::make_unique<ConsoleBuffer>(Write, Read);
    std::string line;
    ASSERT_TRUE(console->In(&line));
    EXPECT_EQ(line, std::string(c.kept, 'x'));
    // The string never grew past the kept line, however long the line was.
    EXPECT_LE(line.capacity(), 512u);
    ASSERT_TRUE(console->In(&line));
    EXPECT_EQ(line, "next");
    EXPECT_FALSE(console->InputEnded()) << "a line is still waiting";
    ASSERT_TRUE(console->In(&line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(console->In(&line));
    EXPECT_EQ(line, "");
    EXPECT_TRUE(console->InputEnded());
  }
}

TEST(ConsoleBuffer, PromptIsWhatFollowsTheLastLineEnd) {
  struct Case {
    std::string written;
    std::string shown;
    std::string prompt;
  } cases[] = {
      {"menu\r\nChoice [Q]: ", "menu\r\n", "Choice [Q]: "},
      {"a\r\nb\r\n", "a\r\nb\r\n", ""},
      {"Choice [Q]: ", "", "Choice [Q]: "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    shown.clear();
    auto console = std::make_unique<ConsoleBuffer>(Write, Read);
    console->Out(c.written);
    EXPECT_EQ(console->TakePrompt(), c.prompt);
    EXPECT_EQ(shown, c.shown);
    console->Flush();
    EXPECT_EQ(shown, c.shown) << "the prompt is not shown twice";
  }
}

TEST(LocaleIsUtf8, Names) {
  struct Case {
    const char* locale;
    bool utf8;
  } cases[] = {
      {"en_US.UTF-8", true}, {"de_DE.utf8", true}, {"C.UTF-8", true},   {"C.utf-8", true},
      {"UTF8", true},        {"C", false},         {"POSIX", false},    {"en_US.ISO-8859-1", false},
      {"", false},           {"en_US.UTF-16", false}, {"de_DE@euro", false}, {"UTF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleIsUtf8(c.locale), c.utf8) << c.locale;
}

}  // namespace
}  // namespace platform
