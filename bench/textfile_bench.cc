// Benchmarks of ReadLine: a large activity log read line by line through the
// file's buffer, as the log viewer and every reader of the program do it.
#include <benchmark/benchmark.h>

#include "bench/bench_tree.h"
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

}  // namespace
