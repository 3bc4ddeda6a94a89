// What the wide forms of the run search share with line_scan.cc, which
// drives them: each takes whole 64-byte blocks of plain lines along a
// straight path, and the driver fills a run line by line where a block
// stops it.
#pragma once

#include <cstddef>

#include "textio/line_scan.h"

// Where a search stands: the runs cut so far, the lines the run being filled
// holds and wants, and the end of the last line taken.
struct RunSearch {
  int runs;
  int taken;
  int wanted;
  std::size_t end;
};

// A line one character too long, with the LF before it, holds at least three
// whole blocks without a CR, however the blocks fall: a block search that
// stops at the third such block in a row takes no line that is too long.
static_assert((kLongestPlainLine + 2 - 63) / 64 >= 3);

// Takes whole 64-byte blocks from s->end, a line start, while each is plain,
// counting their lines into runs of s->wanted and then `page` lines, each
// run's end in ends[], up to `most` runs. Leaves s->end past the last line
// taken.
using TakeBlocksFn = void (*)(const char* p, std::size_t n, int page, std::size_t* ends, int most,
                              int* last, RunSearch* s);
void TakeBlocksWide(const char* p, std::size_t n, int page, std::size_t* ends, int most, int* last,
                    RunSearch* s);
void TakeBlocksWidest(const char* p, std::size_t n, int page, std::size_t* ends, int most,
                      int* last, RunSearch* s);

// Past the last line taken by blocks from `start` (a line start) up to i,
// where block i - 1 was the last taken: the LF at i when that block ended in
// a CR, else the last LF before i, within the three blocks before it.
std::size_t PastBlockLines(const char* p, std::size_t start, std::size_t i);
