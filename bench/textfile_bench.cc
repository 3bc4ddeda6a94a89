// Benchmarks of ReadLine: a large activity log read line by line through the
// file's buffer, as the log viewer and every reader of the program do it.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "bench/bench_tree.h"
#include "textio/line_scan.h"
#include "textio/textfile.h"

namespace {

using orvbench::BenchTree;

// Reads `log`, written as ORVELT.LOG, line by line for every iteration.
void ReadWholeLog(benchmark::State& state, const std::string& log, std::int64_t lines) {
  BenchTree tree;
  tree.Write(std::string(orvbench::kOrvelt) + "ORVELT.LOG", log);
  std::string name = std::string(orvbench::kDosOrvelt) + "ORVELT.LOG";
  for (auto _ : state) {
    TextFile file;
    OpenForReading(file, name);
    std::int64_t read = 0;
    while (!AtEnd(file)) {
      Text line = ReadLine(file);
      benchmark::DoNotOptimize(line);
      ++read;
    }
    CloseFile(file);
    if (TakeError() != 0 || read != lines) state.SkipWithError("the log was not read whole");
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}

void BM_ReadLine(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  ReadWholeLog(state, orvbench::ActivityLog(lines), lines);
}
BENCHMARK(BM_ReadLine)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same lines with a lone line feed each, and with one over-long line in
// every ten, whose rest is skipped.
void BM_ReadLineLongLines(benchmark::State& state) {
  const int lines = 100000;
  std::string log;
  for (int k = 0; k < lines; ++k) {
    log += k % 10 == 0 ? std::string(300, 'x') : std::string(60, 'y');
    log += '\n';
  }
  ReadWholeLog(state, log, lines);
}
BENCHMARK(BM_ReadLineLongLines)->Unit(benchmark::kMillisecond);

// The viewer's run search alone, in pages of 20 lines, in the portable form
// (0), the AVX2 one (1) and the AVX-512 one (2) where the processor has them,
// a run at a time (as while replies are read at the pauses) and the runs of
// the whole block at once (as once the input has ended). Each round copies the next 128 KiB of
// an 8 MB log into a block, as a read would, so that the processor can't
// learn where the line ends of a few blocks fall.
void BM_PlainRuns(benchmark::State& state) {
  const RunScan scan = std::array{RunScan::kPortable, RunScan::kWide,
                                  RunScan::kWidest}[static_cast<std::size_t>(state.range(0))];
  const int most = static_cast<int>(state.range(1));
  if (!RunScanAvailable(scan)) return state.SkipWithError("the processor lacks this form");
  constexpr std::size_t kBlock = 1 << 17;
  const std::string log = orvbench::ActivityLog(130000);
  std::string block(kBlock, ' ');
  std::size_t ends[64];
  std::size_t from = 0;
  for (auto _ : state) {
    if (from + kBlock > log.size()) from = 0;
    std::memcpy(block.data(), log.data() + from, kBlock);
    std::size_t at = 0;
    for (;;) {
      int last = 0;
      int runs = PlainRunsWith(scan, block.data() + at, kBlock - at, 20, 20, ends, most, &last);
      if (runs == 0) break;
      at += ends[runs - 1];
    }
    from += at;
    benchmark::DoNotOptimize(at);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kBlock));
}
BENCHMARK(BM_PlainRuns)->ArgsProduct({{0, 1, 2}, {1, 64}});

}  // namespace
