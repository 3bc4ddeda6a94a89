// Line end searches: see line_scan.h.
#include "textio/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "base/text.h"

static_assert(kLongestPlainLine == Text::kMax);

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(ORV_WIDE_SCAN)
#include <cpuid.h>

#include "textio/line_scan_blocks.h"
#endif

namespace {

bool IsStop(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// Whether the stop at k ends a plain line that starts at `start`.
bool PlainEnd(const char* p, std::size_t n, std::size_t start, std::size_t k) {
  return k - start <= Text::kMax && k + 1 < n && p[k] == '\r' && p[k + 1] == '\n';
}

#if defined(__SSE2__)
// Bit i set where byte i of the 64 at p is below 32: every line end and
// Ctrl-Z is, and few other bytes of a log are.
std::uint64_t ControlMask(const char* p) {
  const __m128i top = _mm_set1_epi8(31);
  std::uint64_t mask = 0;
  for (int j = 0; j < 4; ++j) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
    auto bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)));
    mask |= static_cast<std::uint64_t>(bits) << (16 * j);
  }
  return mask;
}
#endif

// Line by line, every control byte of 64 bytes found at once where the
// processor has the instructions for it: most lines of a log hold none but
// their line end.
std::size_t PlainRunPortable(const char* p, std::size_t n, int wanted, int* lines) {
  *lines = 0;
  std::size_t end = 0;  // just past the last line taken
#if defined(__SSE2__)
  for (std::size_t i = end; i + 64 <= n && i <= end + Text::kMax; i += 64) {
    std::uint64_t mask = ControlMask(p + i);
    if (end > i) mask &= ~std::uint64_t{0} << (end - i);  // the LF of a line end already taken
    while (mask != 0 && *lines < wanted) {
      std::size_t k = i + static_cast<std::size_t>(std::countr_zero(mask));
      if (!IsStop(p[k])) {  // a tab or another control code: a character
        mask &= mask - 1;
        continue;
      }
      if (!PlainEnd(p, n, end, k)) return end;
      end = k + 2;
      if (++*lines == wanted) return end;
      mask = end - i >= 64 ? 0 : mask & (~std::uint64_t{0} << (end - i));
    }
  }
#endif
  return PlainTail(p, n, wanted, end, lines);
}

// The runs one after another, each searched afresh.
int PlainRunsPortable(const char* p, std::size_t n, int first, int page, std::size_t* ends,
                      int most, int* last) {
  int runs = 0;
  *last = 0;
  std::size_t at = 0;
  for (int wanted = first; runs < most; wanted = page) {
    int lines = 0;
    at += PlainRunPortable(p + at, n - at, wanted, &lines);
    if (lines == 0) break;
    ends[runs++] = at;
    *last = lines;
    if (lines < wanted) break;
  }
  return runs;
}

#if defined(ORV_WIDE_SCAN)
// A wide form: its blocks along the straight path, and where they stop the
// run filled line by line, or ended.
int PlainRunsThrough(TakeBlocksFn take_blocks, const char* p, std::size_t n, int first, int page,
                     std::size_t* ends, int most, int* last) {
  RunSearch s{0, 0, first, 0};
  *last = 0;
  while (s.runs < most) {
    take_blocks(p, n, page, ends, most, last, &s);
    if (s.runs == most) break;
    s.end = PlainTail(p, n, s.wanted, s.end, &s.taken);
    if (s.taken == 0) break;
    ends[s.runs++] = s.end;
    *last = s.taken;
    if (s.taken < s.wanted) break;
    s.taken = 0;
    s.wanted = page;
  }
  return s.runs;
}

// The widest form the processor has, asked of it the first time a run is
// searched, not at start: the compiler's own feature check would run a
// constructor in every process, and each question to the processor is a
// trip to the host on a virtual machine.
RunScan WidestScan() {
  static const RunScan widest = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) return RunScan::kPortable;
    if ((c & bit_POPCNT) == 0 || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) {
      return RunScan::kPortable;
    }
    // The system must keep the wide registers across task switches: the
    // 256-bit ones for AVX2, and the masks and 512-bit ones for AVX-512.
    unsigned saved_low = 0, saved_high = 0;
    __asm__("xgetbv" : "=a"(saved_low), "=d"(saved_high) : "c"(0));
    if ((saved_low & 6) != 6) return RunScan::kPortable;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0 || (b & bit_AVX2) == 0) {
      return RunScan::kPortable;
    }
    bool avx512 = (b & bit_AVX512F) != 0 && (b & bit_AVX512BW) != 0 && (b & bit_BMI2) != 0 &&
                  (saved_low & 0xe0) == 0xe0;
    return avx512 ? RunScan::kWidest : RunScan::kWide;
  }();
  return widest;
}
#endif

}  // namespace

// A log is scanned sixteen bytes at a time where the processor has the
// instructions for it, eight at a time elsewhere.
#if defined(__SSE2__)
std::size_t StopAt(const char* p, std::size_t n) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i eof = _mm_set1_epi8(kCtrlZ);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                               _mm_cmpeq_epi8(v, eof));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<std::size_t>(std::countr_zero(mask));
  }
  for (; i < n; ++i) {
    if (IsStop(p[i])) return i;
  }
  return n;
}
#else
std::size_t StopAt(const char* p, std::size_t n) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::size_t i = 0;
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // The high bit of every byte below 32 is set, and of none before the
    // first of them in memory: the three stops are below 32, as few bytes
    // of a line are.
    std::uint64_t below = (w - kOnes * 32) & ~w & kHigh;
    if (below == 0) {
      i += 8;
      continue;
    }
    i += static_cast<std::size_t>(std::endian::native == std::endian::little
                                      ? std::countr_zero(below)
                                      : std::countl_zero(below)) /
         8;
    if (IsStop(p[i])) return i;
    ++i;
  }
  for (; i < n; ++i) {
    if (IsStop(p[i])) return i;
  }
  return n;
}
#endif

std::size_t PlainTail(const char* p, std::size_t n, int wanted, std::size_t start, int* lines) {
  while (*lines < wanted) {
    std::size_t k = start + StopAt(p + start, std::min(n - start, Text::kMax + 1));
    if (!PlainEnd(p, n, start, k)) break;
    start = k + 2;
    ++*lines;
  }
  return start;
}

#if defined(ORV_WIDE_SCAN)
std::size_t PastBlockLines(const char* p, std::size_t start, std::size_t i) {
  if (i == start) return start;
  if (p[i - 1] == '\r') return i + 1;
  while (i > start && p[i - 1] != '\n') --i;
  return i;
}
#endif

bool RunScanAvailable(RunScan scan) {
#if defined(ORV_WIDE_SCAN)
  if (scan == RunScan::kWide) return WidestScan() != RunScan::kPortable;
  if (scan == RunScan::kWidest) return WidestScan() == RunScan::kWidest;
#endif
  return scan == RunScan::kPortable;
}

int PlainRunsWith(RunScan scan, const char* p, std::size_t n, int first, int page,
                  std::size_t* ends, int most, int* last) {
#if defined(ORV_WIDE_SCAN)
  if (scan == RunScan::kWidest) {
    return PlainRunsThrough(TakeBlocksWidest, p, n, first, page, ends, most, last);
  }
  if (scan == RunScan::kWide) {
    return PlainRunsThrough(TakeBlocksWide, p, n, first, page, ends, most, last);
  }
#endif
  (void)scan;
  return PlainRunsPortable(p, n, first, page, ends, most, last);
}

int PlainRuns(const char* p, std::size_t n, int first, int page, std::size_t* ends, int most,
              int* last) {
#if defined(ORV_WIDE_SCAN)
  return PlainRunsWith(WidestScan(), p, n, first, page, ends, most, last);
#else
  return PlainRunsPortable(p, n, first, page, ends, most, last);
#endif
}
