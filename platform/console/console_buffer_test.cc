// The console's buffers: lines kept to 254 bytes in memory that does not
// grow, the prompt handed to a line editor, and the locale names that mean
// UTF-8.
#include "platform/console/console_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"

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

void WriteMany(const ConsoleBuffer::Piece* pieces, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) shown.append(pieces[k].bytes, pieces[k].size);
}

// Bytes left in place come out in their turn among the copied ones, with a
// gathering write and without one, however many pieces wait.
TEST(ConsoleBuffer, BytesLeftInPlaceKeepTheirTurn) {
  const std::string run(1200, 'r');  // a page of a log
  const std::string small = "in place, but short";
  constexpr std::string_view kBetween = " -- between -- ";
  struct Step {
    char kind;  // o: Out, l: OutLine, p: OutInPlace, f: Flush, m: OutManyInPlace of `many`
    std::string bytes;
    std::vector<std::string> many = {};
  };
  // The pages of many read blocks at once, each of them with its number.
  auto pages = [&](int count) {
    std::vector<std::string> texts;
    for (int k = 0; k < count; ++k) texts.push_back(run + std::to_string(k));
    return texts;
  };
  using Steps = std::vector<Step>;
  std::vector<Steps> cases = {
      Steps{{'p', run}, {'o', "-- more -- "}, {'p', run + "x"}, {'o', "-- more -- "}},
      Steps{{'o', "first "}, {'p', run}, {'l', "line"}, {'p', small}, {'o', "last"}},
      Steps{{'p', run}, {'p', run + "y"}, {'f', ""}, {'p', run + "z"}},
      Steps{{'o', std::string(65000, 'b')}, {'p', run}, {'o', std::string(1000, 'c')}},
      // Lines at the block's edge: one that just fits, one that does not.
      Steps{{'o', std::string(65533, 'b')}, {'l', "a"}, {'l', "next"}, {'l', "last"}},
      Steps{{'o', "menu "}, {'m', "", {run, small, run + "a"}}, {'o', " end"}},
      Steps{{'m', "", {small}}, {'m', "", {run, ""}}, {'p', run}, {'m', "", pages(3)}},
      Steps{{'o', "first "}, {'m', "", pages(300)}, {'o', "-- "}, {'m', "", pages(400)}},
      Steps{{'m', "", pages(255)}, {'o', "x"}, {'m', "", pages(256)}, {'m', "", pages(257)}},
      Steps{{'o', "first "}, {'m', "", pages(256)}, {'o', "after"}},
  };
  for (const char* first : {"", "copied first"}) {  // more pieces than wait at once
    Steps many;
    if (*first != '\0') many.push_back({'o', first});
    for (int k = 0; k < 700; ++k) {
      many.push_back({'p', run + std::to_string(k)});
      many.push_back({'o', " -- " + std::to_string(k)});
    }
    cases.push_back(many);
  }
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    std::string expected;
    for (const Step& step : cases[c]) {
      expected += step.bytes + (step.kind == 'l' ? "\r\n" : "");
      for (std::size_t k = 0; k < step.many.size(); ++k) {
        if (k > 0) expected += kBetween;
        expected += step.many[k];
      }
    }
    for (bool gathering : {true, false}) {
      shown.clear();
      auto console = std::make_unique<ConsoleBuffer>(Write, Read, gathering ? WriteMany : nullptr);
      for (const Step& step : cases[c]) {
        switch (step.kind) {
          case 'o': console->Out(step.bytes); break;
          case 'l': console->OutLine(step.bytes); break;
          case 'p': console->OutInPlace(step.bytes); break;
          case 'm': {
            std::vector<std::string_view> texts(step.many.begin(), step.many.end());
            console->OutManyInPlace(texts.data(), texts.size(), kBetween);
            break;
          }
          default: console->Flush();
        }
      }
      console->Flush();
      EXPECT_TRUE(shown == expected) << (gathering ? "gathering" : "copying");
    }
  }
}

// Bytes left in place are handed over by FlushInPlace, so the caller may
// then change them; nothing is handed over twice.
TEST(ConsoleBuffer, FlushInPlaceHandsThemOver) {
  shown.clear();
  auto console = std::make_unique<ConsoleBuffer>(Write, Read, WriteMany);
  std::string block(1000, 'a');
  console->Out("before ");
  console->OutInPlace(block);
  console->FlushInPlace();
  block.assign(1000, 'b');
  console->Out(" after");
  console->FlushInPlace();  // nothing left in place: " after" may wait
  EXPECT_EQ(shown, "before " + std::string(1000, 'a'));
  console->Flush();
  EXPECT_EQ(shown, "before " + std::string(1000, 'a') + " after");
}

// The prompt for a line editor is what follows the last line end, wherever
// that lies among the pieces.
TEST(ConsoleBuffer, PromptAfterBytesLeftInPlace) {
  const std::string lines = std::string(600, 'l') + "\r\n";
  struct Case {
    std::vector<std::string> in_place_then_out;  // alternately
    std::string shown;
    std::string prompt;
  } cases[] = {
      {{lines, "-- Enter for more -- "}, lines, "-- Enter for more -- "},
      {{lines + "tail without end, long enough to stay in place" + std::string(300, 't'),
        "prompt: "},
       lines,
       "tail without end, long enough to stay in place" + std::string(300, 't') + "prompt: "},
      {{lines, "x\r\nChoice: "}, lines + "x\r\n", "Choice: "},
      {{std::string(300, 'n'), "no line end at all"},
       "",
       std::string(300, 'n') + "no line end at all"},
      {{lines, ""}, lines, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    shown.clear();
    auto console = std::make_unique<ConsoleBuffer>(Write, Read, WriteMany);
    for (std::size_t k = 0; k < c.in_place_then_out.size(); ++k) {
      if (k % 2 == 0) {
        console->OutInPlace(c.in_place_then_out[k]);
      } else {
        console->Out(c.in_place_then_out[k]);
      }
    }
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
      {"en_US.UTF-8", true}, {"de_DE.utf8", true},
      {"C.UTF-8", true},     {"C.utf-8", true},
      {"UTF8", true},        {"C", false},
      {"POSIX", false},      {"en_US.ISO-8859-1", false},
      {"", false},           {"en_US.UTF-16", false},
      {"de_DE@euro", false}, {"UTF", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleIsUtf8(c.locale), c.utf8) << c.locale;
}

}  // namespace
}  // namespace platform
