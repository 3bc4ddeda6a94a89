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

// Past the last line taken by blocks from `start` (a line start) up to i,
// where block i - 1 was the last taken: the LF at i when that block ended in
// a CR, else the last LF before i, within the three blocks before it.
std::size_t PastBlockLines(const char* p, std::size_t start, std::size_t i);

// What a form's test of one block finds: the CRs of the 64 bytes, and
// whether any byte is odd (not 0), none where the block is plain, that is
// every CR in it has an LF right after it, every LF after its first byte a
// CR right before it (the LF after a CR that ends the block is the next
// block's first byte, read with this block), and it holds no Ctrl-Z.
struct Block {
  std::uint64_t crs;
  std::uint64_t odd;
};

// In each form's own file, compiled for its instructions: a function of this
// header's with external linkage would be one function, compiled for
// whichever form the linker kept.
namespace {

// A block search's state off its straight path: the runs and where they
// end, and the blocks in a row without a CR.
struct BlockRuns {
  RunSearch c;
  int page;
  std::size_t* ends;
  int most;
  int* last;
  std::size_t dry_at;  // the last block without a CR
  unsigned dry;        // and how many such came in a row
};

// Ends the runs whose last lines end in the plain block at `at` whose CRs are
// `crs`, each two bytes past the CR of its last line (Nth(crs, k) is the bit
// of the k-th CR). `left` is what the run being filled still wants less the
// block's lines, at most 0: that run ends at the block's CR number left plus
// their count. Returns what the run after the last one ended still wants,
// or 0 once `most` runs are cut, r->c.end then past the last.
template <std::uint64_t (*Nth)(std::uint64_t, int)>
[[gnu::noinline]] std::ptrdiff_t EndRunsInBlock(BlockRuns* r, std::size_t at, std::uint64_t crs,
                                                std::ptrdiff_t left) {
  const std::ptrdiff_t count = __builtin_popcountll(crs);
  RunSearch& c = r->c;
  do {
    std::uint64_t cr = Nth(crs, static_cast<int>(left + count));
    r->ends[c.runs++] = at + static_cast<std::size_t>(__builtin_ctzll(cr)) + 2;
    *r->last = c.wanted;
    c.wanted = r->page;
    if (c.runs == r->most) {
      c.taken = 0;
      c.end = r->ends[c.runs - 1];
      return 0;
    }
    left += r->page;
  } while (left <= 0);
  return left;
}

// Counts the block at i, without a CR, into the blocks in a row without one:
// true at the third, where a line may be too long.
[[gnu::noinline]] inline bool ThirdDryBlock(BlockRuns* r, std::size_t i) {
  r->dry = r->dry != 0 && r->dry_at + 64 == i ? r->dry + 1 : 1;
  r->dry_at = i;
  return r->dry == 3;
}

// Takes whole 64-byte blocks from s->end, a line start, while each is plain
// (Look(q) tests the block at q): the lines of a block are counted by its
// CRs, and the search stops at the third block in a row without a CR, where
// a line may be too long. A run's end is the CR of its last line, found by
// its count among the block's CRs.
//
// The straight path is a block's test, its count taken from the lines the
// run still wants and the step to the next block: the search runs as fast as
// the processor issues instructions, so every other step (a run's end, a
// block without a CR and the count of such blocks in a row) is a call of its
// own, and the straight path holds nothing else in its registers.
template <Block (*Look)(const char*), std::uint64_t (*Nth)(std::uint64_t, int)>
[[gnu::always_inline]] inline void TakePlainBlocks(const char* p, std::size_t n, int page,
                                                   std::size_t* ends, int most, int* last,
                                                   RunSearch* s) {
  std::size_t i = s->end;
  if (i + 65 > n || p[i] == '\n') return;  // a line start with an LF is no plain line
  const std::size_t final_block = n - 65;  // the last block whose next byte is in the data
  BlockRuns r{*s, page, ends, most, last, 0, 0};
  std::ptrdiff_t left = r.c.wanted - r.c.taken;  // lines until the run being filled ends
  for (;;) {
    const Block b = Look(p + i);
    if (__builtin_expect(b.odd != 0, 0)) break;
    if (__builtin_expect(b.crs == 0, 0)) {
      if (ThirdDryBlock(&r, i)) break;
    } else {
      left -= __builtin_popcountll(b.crs);
      if (__builtin_expect(left <= 0, 0)) {
        left = EndRunsInBlock<Nth>(&r, i, b.crs, left);
        if (left == 0) {
          *s = r.c;
          return;
        }
      }
    }
    i += 64;
    if (__builtin_expect(i > final_block, 0)) break;
  }
  r.c.taken = r.c.wanted - static_cast<int>(left);
  r.c.end = PastBlockLines(p, s->end, i);
  *s = r.c;
}

}  // namespace
