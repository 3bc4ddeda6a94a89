// What the wide forms of the run search share with line_scan.cc, which
// drives them: each takes whole 64-byte blocks of plain lines along a
// straight path, and the driver fills a run line by line where a block
// stops it.
#pragma once

#include <cstddef>
#include <cstdint>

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

// In each form's own file, compiled for its instructions: a function of this
// header's with external linkage would be one function, compiled for
// whichever form the linker kept.
namespace {

// Ends the runs whose last lines end in the plain block at `at`, whose CRs
// are `crs`, `count` of them, each two bytes past the CR of its last line
// (Nth(crs, k) is the bit of the k-th CR); counts the rest of its lines into
// the run after them. False once `most` runs are cut, c->end then past the
// last.
template <std::uint64_t (*Nth)(std::uint64_t, int)>
[[gnu::always_inline]] inline bool EndRunsInBlock(RunSearch* c, std::size_t at, std::uint64_t crs,
                                                  int count, int page, std::size_t* ends, int most,
                                                  int* last) {
  if (__builtin_expect(c->taken + count >= c->wanted, 0)) {
    do {
      std::uint64_t cr = Nth(crs, c->wanted - c->taken);
      ends[c->runs++] = at + static_cast<std::size_t>(__builtin_ctzll(cr)) + 2;
      *last = c->wanted;
      count -= c->wanted - c->taken;
      crs &= ~(cr | (cr - 1));
      c->taken = 0;
      c->wanted = page;
      if (c->runs == most) {
        c->end = ends[c->runs - 1];
        return false;
      }
    } while (count >= c->wanted);
  }
  c->taken += count;
  return true;
}

}  // namespace

// Past the last line taken by blocks from `start` (a line start) up to i,
// where block i - 1 was the last taken: the LF at i when that block ended in
// a CR, else the last LF before i, within the three blocks before it.
std::size_t PastBlockLines(const char* p, std::size_t start, std::size_t i);
