#include "textio/line_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The run search written from its rule, a line at a time: a line ends in CR
// LF with both in the bytes, holds no other CR, LF or Ctrl-Z, and at most
// 255 characters. The lines are cut into runs of `first`, then `page` lines.
std::vector<std::size_t> ModelRuns(const std::string& bytes, int first, int page, int most,
                                   int* last) {
  std::vector<std::size_t> ends;
  *last = 0;
  std::size_t start = 0;
  int lines = 0;  // in the run being filled
  int wanted = first;
  while (static_cast<int>(ends.size()) < most) {
    std::size_t k = bytes.find_first_of(std::string("\r\n\x1a", 3), start);
    if (k == std::string::npos || k - start > 255 || bytes[k] != '\r' || k + 1 >= bytes.size() ||
        bytes[k + 1] != '\n') {
      break;
    }
    start = k + 2;
    if (++lines == wanted) {
      ends.push_back(start);
      *last = lines;
      lines = 0;
      wanted = page;
    }
  }
  if (lines > 0) {
    ends.push_back(start);
    *last = lines;
  }
  return ends;
}

std::vector<RunScan> Scans() {
  std::vector<RunScan> scans;
  for (RunScan s : {RunScan::kPortable, RunScan::kWide, RunScan::kWidest}) {
    if (RunScanAvailable(s)) scans.push_back(s);
  }
  return scans;
}

const char* Name(RunScan s) {
  return s == RunScan::kWidest ? "widest" : s == RunScan::kWide ? "wide" : "portable";
}

// Runs every scan over `bytes` (copied to a buffer of their exact size, so
// that a read past them shows under the sanitizers) and holds it to the model.
void ExpectAsModel(const std::string& bytes, int first, int page, int most,
                   const std::string& what) {
  int model_last = 0;
  std::vector<std::size_t> model = ModelRuns(bytes, first, page, most, &model_last);
  std::vector<char> buf(bytes.begin(), bytes.end());
  for (RunScan s : Scans()) {
    int last = -1;
    std::vector<std::size_t> ends(static_cast<std::size_t>(most), 0);
    int runs = PlainRunsWith(s, buf.data(), buf.size(), first, page, ends.data(), most, &last);
    ASSERT_GE(runs, 0);
    ends.resize(static_cast<std::size_t>(runs));
    std::string where = std::string(Name(s)) + ": " + what + ", runs of " + std::to_string(first) +
                        " then " + std::to_string(page) + ", at most " + std::to_string(most);
    EXPECT_EQ(ends, model) << where;
    EXPECT_EQ(last, model_last) << where;
  }
}

std::string Line(std::size_t chars, const char* end = "\r\n") {
  return std::string(chars, 'x') + end;
}

TEST(PlainRuns, PortableFormAlwaysThere) { EXPECT_TRUE(RunScanAvailable(RunScan::kPortable)); }

TEST(PlainRuns, LineEndsAtBlockEdgesAndLimits) {
  // Blocks are the 64 bytes from the start of the bytes given.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"CR LF across a block's end", Line(62) + Line(30) + std::string(100, 'y') + "\r\n"},
      {"CR at a block's end, no LF after it", Line(63, "\r") + Line(20) + Line(70) + Line(5)},
      {"CR at a block's end, CR after it", Line(63, "\r\r") + Line(100) + Line(5)},
      {"CR at a block's end, its LF first in the next", Line(63) + Line(70) + Line(5)},
      {"lone LF first in a block", Line(62, "\n\n") + Line(100)},
      {"lone LF at the very start", "\n" + Line(70) + Line(70)},
      {"lone CR in the middle", Line(10) + Line(10) + "ab\rcd\r\n" + Line(200)},
      {"LF CR", Line(10) + "a\n\r" + Line(100)},
      {"Ctrl-Z in a later block", Line(60) + Line(60) + "a\x1a" + Line(100)},
      {"Ctrl-Z first", "\x1a" + Line(100)},
      {"Ctrl-Z right after a line end", Line(61) + "\x1a" + Line(100)},
      {"Ctrl-Z first in a block", Line(62) + "\x1a" + Line(100)},
      {"Ctrl-Z between a CR and its LF", Line(10) + "ab\r\x1a\n" + Line(100)},
      {"255 characters over blocks", Line(10) + Line(255) + Line(255) + Line(3)},
      {"256 characters over blocks", Line(10) + Line(255) + Line(256) + Line(3)},
      {"256 characters, the first line", Line(256) + Line(3)},
      {"300 characters, no LF in whole blocks", Line(5) + Line(300) + Line(3)},
      {"empty lines", std::string(20, '\r') + Line(0) + Line(0) + Line(1)},
      {"empty lines only",
       [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\r\n";
         return s;
       }()},
      {"ends in CR, its LF not yet read", Line(62) + Line(62) + "abc\r"},
      {"ends inside a line", Line(62) + Line(62) + std::string(100, 'z')},
      {"short", Line(3) + Line(4)},
      {"nothing", ""},
      {"tabs and high bytes are characters",
       "\t\x01\x80\xff" + Line(70) + "`2gold\x7f\r\n" + Line(60)},
  };
  // Each as it stands, and with plain lines after it so that its odd place
  // lies in a whole block.
  const std::string more = Line(60) + Line(61) + Line(62) + Line(63) + Line(64);
  for (const Case& c : cases) {
    for (int wanted : {1, 2, 3, 5, 20, 1000}) {
      ExpectAsModel(c.bytes, wanted, wanted, 1, c.what);
      ExpectAsModel(c.bytes + more, wanted, wanted, 1, std::string(c.what) + ", more after");
    }
    for (auto [first, page, most] :
         {std::tuple{1, 1, 64}, {2, 3, 4}, {3, 1, 2}, {5, 2, 64}, {20, 20, 64}}) {
      ExpectAsModel(c.bytes, first, page, most, c.what);
      ExpectAsModel(c.bytes + more, first, page, most, std::string(c.what) + ", more after");
    }
  }
}

TEST(PlainRuns, RandomLogsAsTheModel) {
  // Mostly plain lines of 0 to 90 characters with, now and then, a line end
  // of another kind, a Ctrl-Z, a control code or a line near the limit;
  // every start offset moves the blocks against the lines, and the counts
  // wanted end runs anywhere.
  const char* kOdd[] = {"\n", "\r", "\n\r", "\x1a", "\t", "\r\r\n"};
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 random(seed);
    std::string bytes;
    int odd_every = 1 + static_cast<int>(random() % 200);
    while (bytes.size() < 6000) {
      std::size_t length = random() % 16 == 0 ? 250 + random() % 10 : random() % 91;
      for (std::size_t k = 0; k < length; ++k) bytes += static_cast<char>('0' + random() % 70);
      bytes += random() % odd_every == 0 ? kOdd[random() % 6] : "\r\n";
    }
    for (int round = 0; round < 40; ++round) {
      std::size_t from = random() % 200;
      std::size_t size = random() % (bytes.size() - from);
      int first = round % 4 == 0 ? 1 << 30 : 1 + static_cast<int>(random() % 60);
      int page = 1 + static_cast<int>(random() % 30);
      int most = round % 2 == 0 ? 1 : 1 + static_cast<int>(random() % 100);
      ExpectAsModel(bytes.substr(from, size), first, page, most,
                    "seed " + std::to_string(seed) + " from " + std::to_string(from) + " size " +
                        std::to_string(size));
    }
  }
}

}  // namespace
