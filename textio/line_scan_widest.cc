// The widest form of the run search: 64 bytes a compare with AVX-512, each
// compare's answer a 64-bit mask, so a block's test and count are plain
// integer steps. Compiled for those instructions and called only where the
// processor has them (line_scan.cc).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/line_scan_blocks.h"

namespace {

// The CRs of the 64 bytes at p, and its odd bytes: none where the block is
// plain, that is every CR in it has an LF right after it, every LF after its
// first byte a CR right before it (the LF after a CR that ends the block is
// the next block's first byte, read here by the load one byte on), and it
// holds no Ctrl-Z.
struct Block {
  std::uint64_t crs;
  std::uint64_t odd;
};

Block Look(const char* p) {
  const __m512i here = _mm512_loadu_si512(p);
  const __m512i next = _mm512_loadu_si512(p + 1);
  std::uint64_t crs = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8('\r')));
  std::uint64_t lfs = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(next, _mm512_set1_epi8('\n')));
  std::uint64_t eofs = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(here, _mm512_set1_epi8(kCtrlZ)));
  return Block{crs, (crs ^ lfs) | eofs};
}

// The bit of the k-th set bit of `bits`, deposited there in one step.
std::uint64_t NthBit(std::uint64_t bits, int k) {
  return _pdep_u64(std::uint64_t{1} << (k - 1), bits);
}

}  // namespace

// Takes whole 64-byte blocks from s->end, a line start, while each is plain,
// as the AVX2 form does (line_scan_wide.cc): the lines of a block are counted
// by its CRs, and the search stops at the third block in a row without a CR,
// where a line may be too long. A run's end is the CR of its last line, found
// by its count among the block's CRs.
void TakeBlocksWidest(const char* p, std::size_t n, int page, std::size_t* ends, int most,
                      int* last, RunSearch* s) {
  const std::size_t start = s->end;
  std::size_t i = start;
  if (i + 65 > n || p[i] == '\n') return;  // a line start with an LF is no plain line
  RunSearch c = *s;
  unsigned dry = 0;  // blocks in a row without a CR
  for (; i + 65 <= n; i += 64) {
    Block b = Look(p + i);
    std::uint64_t crs = b.crs;
    if (b.odd != 0) break;
    if (crs == 0) {
      if (++dry == 3) break;
      continue;
    }
    dry = 0;
    if (!EndRunsInBlock<NthBit>(&c, i, crs, __builtin_popcountll(crs), page, ends, most, last)) {
      break;
    }
  }
  if (c.runs < most) c.end = PastBlockLines(p, start, i);
  *s = c;
}
