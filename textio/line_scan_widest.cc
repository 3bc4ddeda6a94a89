// The widest form of the run search: 64 bytes a compare with AVX-512, each
// compare's answer a 64-bit mask, so a block's test and count are plain
// integer steps. Compiled for those instructions and called only where the
// processor has them (line_scan.cc).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/line_scan_blocks.h"

namespace {

// The block at p, its LFs read by the load one byte on.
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

void TakeBlocksWidest(const char* p, std::size_t n, int page, std::size_t* ends, int most,
                      int* last, RunSearch* s) {
  TakePlainBlocks<Look, NthBit>(p, n, page, ends, most, last, s);
}
