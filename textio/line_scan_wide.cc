// The wide form of the run search: 32 bytes a compare with AVX2, and the
// processor's own bit count. Compiled for those instructions and called only
// where the processor has them (line_scan.cc).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/line_scan_blocks.h"

namespace {

// The block at p in two halves, its LFs read by the loads one byte on.
Block Look(const char* p) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i eof = _mm256_set1_epi8(kCtrlZ);
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  __m256i low_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  __m256i high_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 33));
  __m256i cr_low = _mm256_cmpeq_epi8(low, cr);
  __m256i cr_high = _mm256_cmpeq_epi8(high, cr);
  __m256i odd =
      _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(cr_low, _mm256_cmpeq_epi8(low_next, lf)),
                                      _mm256_xor_si256(cr_high, _mm256_cmpeq_epi8(high_next, lf))),
                      _mm256_or_si256(_mm256_cmpeq_epi8(low, eof), _mm256_cmpeq_epi8(high, eof)));
  std::uint64_t crs =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(cr_high))) << 32 |
      static_cast<std::uint32_t>(_mm256_movemask_epi8(cr_low));
  return Block{crs, static_cast<std::uint64_t>(_mm256_testz_si256(odd, odd) == 0)};
}

// The bit of the k-th set bit of `bits`: the bits before it cleared one by
// one.
std::uint64_t NthBit(std::uint64_t bits, int k) {
  for (; k > 1; --k) bits &= bits - 1;
  return bits & (~bits + 1);
}

}  // namespace

void TakeBlocksWide(const char* p, std::size_t n, int page, std::size_t* ends, int most, int* last,
                    RunSearch* s) {
  TakePlainBlocks<Look, NthBit>(p, n, page, ends, most, last, s);
}
