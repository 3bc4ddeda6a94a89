// The wide form of the run search: 32 bytes a compare with AVX2, and the
// processor's own bit count. Compiled for those instructions and called only
// where the processor has them (line_scan.cc).
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "textio/line_scan.h"

namespace {

// Bit i of lf and of cr is set where byte i of the 64 bytes is an LF or a
// CR; eof is not 0 when they hold a Ctrl-Z.
struct BlockMasks {
  std::uint64_t lf;
  std::uint64_t cr;
  std::uint64_t eof;
};

std::uint64_t Bits(__m256i low, __m256i high, __m256i byte) {
  auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, byte)));
  auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, byte)));
  return static_cast<std::uint64_t>(hi) << 32 | lo;
}

BlockMasks Masks(const char* p) {
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i eof = _mm256_set1_epi8(kCtrlZ);
  __m256i eofs = _mm256_or_si256(_mm256_cmpeq_epi8(low, eof), _mm256_cmpeq_epi8(high, eof));
  return BlockMasks{Bits(low, high, _mm256_set1_epi8('\n')), Bits(low, high, _mm256_set1_epi8('\r')),
                    static_cast<std::uint32_t>(_mm256_movemask_epi8(eofs))};
}

// A line one character too long, with its CR, fills at least three whole
// blocks between two LFs, however the blocks fall.
static_assert((kLongestPlainLine + 2 - 63) / 64 >= 3);

// Takes whole 64-byte blocks while each holds plain line ends only: no
// Ctrl-Z, every LF right after a CR and every CR right before an LF (a CR
// that ends a block is held against the next one); the lines in a block are
// counted, not followed one by one. A line of more than 255 characters spans
// three whole blocks without an LF, so the loop stops at the third such block
// in a row and leaves what follows to the line by line search. Only the block
// where the wanted count is reached and a block that is not plain take a
// branch. Returns where the lines taken end; the caller goes on line by
// line from there.
std::size_t PlainBlocks(const char* p, std::size_t n, int wanted, int* lines) {
  *lines = 0;
  if (wanted <= 0) return 0;
  int taken = 0;
  std::uint64_t carry = 0;  // 1 when the last block ended in a CR
  unsigned without_lf = 0;  // bit k set when the block k blocks back had no LF
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    BlockMasks m = Masks(p + i);
    without_lf = (without_lf << 1 | static_cast<unsigned>(m.lf == 0)) & 7;
    bool plain = (m.eof | ((m.cr << 1 | carry) ^ m.lf)) == 0 && without_lf != 7;
    int count = __builtin_popcountll(m.lf);
    if (__builtin_expect(!plain || taken + count >= wanted, 0)) {
      if (plain) {  // the wanted line ends in this block: at its LF
        std::uint64_t lf = m.lf;
        for (int k = wanted - taken; k > 1; --k) lf &= lf - 1;
        *lines = wanted;
        return i + static_cast<std::size_t>(__builtin_ctzll(lf)) + 1;
      }
      break;
    }
    taken += count;
    carry = m.cr >> 63;
  }
  // Past the last LF taken: within the three blocks before this one, or none.
  *lines = taken;
  while (i > 0 && p[i - 1] != '\n') --i;
  return i;
}

}  // namespace

std::size_t PlainRunWide(const char* p, std::size_t n, int wanted, int* lines) {
  std::size_t end = PlainBlocks(p, n, wanted, lines);
  return *lines < wanted ? PlainTail(p, n, wanted, end, lines) : end;
}
