// The wide form of the run search: 32 bytes a compare with AVX2, and the
// processor's own bit count. Compiled for those instructions and called only
// where the processor has them (line_scan.cc).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/line_scan_blocks.h"

namespace {

// The bit of the k-th set bit of `bits`: the bits before it cleared one by
// one.
std::uint64_t NthBit(std::uint64_t bits, int k) {
  for (; k > 1; --k) bits &= bits - 1;
  return bits & (~bits + 1);
}

}  // namespace

// Takes whole 64-byte blocks from s->end, a line start, while each is plain:
// every CR in it has an LF right after it, every LF after its first byte a CR
// right before it (the LF of a CR that ends a block is the next block's first
// byte, checked with this one), and no Ctrl-Z. The lines of a block are
// counted, not followed one by one, and only a block where a run ends or
// that is not plain leaves the straight path. A line of more than 255
// characters holds three whole blocks without a CR, so the search stops at
// the third such block in a row and leaves what follows to the line by line
// search.
void TakeBlocksWide(const char* p, std::size_t n, int page, std::size_t* ends, int most, int* last,
                    RunSearch* s) {
  const std::size_t start = s->end;
  std::size_t i = start;
  if (i + 65 > n || p[i] == '\n') return;  // a line start with an LF is no plain line
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eof = _mm256_set1_epi8(kCtrlZ);
  RunSearch c = *s;
  unsigned dry = 0;  // blocks in a row without a CR
  for (; i + 65 <= n; i += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    __m256i low_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    __m256i high_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 33));
    __m256i cr_low = _mm256_cmpeq_epi8(low, cr);
    __m256i cr_high = _mm256_cmpeq_epi8(high, cr);
    __m256i odd = _mm256_or_si256(
        _mm256_or_si256(_mm256_xor_si256(cr_low, _mm256_cmpeq_epi8(low_next, lf)),
                        _mm256_xor_si256(cr_high, _mm256_cmpeq_epi8(high_next, lf))),
        _mm256_or_si256(_mm256_cmpeq_epi8(low, eof), _mm256_cmpeq_epi8(high, eof)));
    std::uint64_t crs =
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(cr_high)))
            << 32 |
        static_cast<std::uint32_t>(_mm256_movemask_epi8(cr_low));
    dry = crs == 0 ? dry + 1 : 0;
    if (!_mm256_testz_si256(odd, odd) || dry == 3) break;
    if (!EndRunsInBlock<NthBit>(&c, i, crs, __builtin_popcountll(crs), page, ends, most, last)) {
      break;
    }
  }
  if (c.runs < most) c.end = PastBlockLines(p, start, i);
  *s = c;
}
