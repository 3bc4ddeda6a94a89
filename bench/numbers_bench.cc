// Benchmarks of TextToNumber: each kind of text that a settings file holds,
// a failing one, and every value of the default settings in a row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "textio/numbers.h"

namespace {

void BM_TextToNumber(benchmark::State& state, std::string_view text) {
  std::int32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    bool ok = TextToNumber(text, &value);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(BM_TextToNumber, small, std::string_view("180"));
BENCHMARK_CAPTURE(BM_TextToNumber, largest, std::string_view("2147483647"));
BENCHMARK_CAPTURE(BM_TextToNumber, negative, std::string_view("-2147483648"));
BENCHMARK_CAPTURE(BM_TextToNumber, hex, std::string_view("0X7FFFFFFF"));
BENCHMARK_CAPTURE(BM_TextToNumber, binary, std::string_view("%1111111111111111"));
BENCHMARK_CAPTURE(BM_TextToNumber, blanks_ahead, std::string_view("  \t  30000"));
BENCHMARK_CAPTURE(BM_TextToNumber, fails_too_large, std::string_view("2147483648"));
BENCHMARK_CAPTURE(BM_TextToNumber, fails_blank_inside, std::string_view("1 000"));

// The 23 numbers of the default settings file, as the reader meets them.
void BM_TextToNumberDefaults(benchmark::State& state) {
  static constexpr std::string_view kValues[] = {
      "180",    "2000000000", "30000", "200", "20", "40",   "2000000000", "1000000",
      "250000", "2500",       "5",     "4",   "25", "5000", "10",         "750",
      "120",    "10",         "1",     "1",   "1",  "1",    "1"};
  std::int32_t value = 0;
  for (auto _ : state) {
    for (std::string_view text : kValues) {
      benchmark::DoNotOptimize(text);
      bool ok = TextToNumber(text, &value);
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kValues)));
}
BENCHMARK(BM_TextToNumberDefaults);

}  // namespace
