// Benchmarks of LORD's module list: LoadIgmList and the NextModuleEntry scan of
// a full list of 250 lines, and the install into a list of 248 lines and the
// uninstall from a list of 250, each started afresh from the same file. Both
// write the list back with a flush to disk, so they measure the disk too.
#include <benchmark/benchmark.h>

#include "bench/bench_tree.h"
#include "lord/igm_list.h"
#include "lord/lord.h"
#include "textio/textfile.h"

namespace {

using orvbench::BenchTree;

const std::string kListFile = std::string(orvbench::kLord) + "3RDPARTY.DAT";
const std::string kNewsFile = std::string(orvbench::kLord) + "LOGNOW.TXT";
const std::string kDosListFile = std::string(orvbench::kDosLord) + "3RDPARTY.DAT";

// The list table for the whole benchmark, as the program keeps it for a run.
class ReservedList {
 public:
  ReservedList() : ok_(ReserveIgmList()) {}
  ~ReservedList() { ReleaseIgmList(); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

void BM_LoadIgmList(benchmark::State& state) {
  BenchTree tree;
  ReservedList reserved;
  tree.Write(kListFile, orvbench::ModuleList(kIgmCapacity, false));
  for (auto _ : state) {
    if (!LoadIgmList(kDosListFile) || IgmList.count != kIgmCapacity)
      state.SkipWithError("the list did not load");
  }
  state.SetItemsProcessed(state.iterations() * kIgmCapacity);
}
BENCHMARK(BM_LoadIgmList)->Unit(benchmark::kMicrosecond);

// The scan that both install and uninstall make: every line of a full list
// that holds no entry of this module.
void BM_NextModuleEntryScan(benchmark::State& state) {
  BenchTree tree;
  ReservedList reserved;
  tree.Write(kListFile, orvbench::ModuleList(kIgmCapacity, false));
  if (!LoadIgmList(kDosListFile)) return state.SkipWithError("the list did not load");
  for (auto _ : state) {
    int found = NextModuleEntry(0);
    benchmark::DoNotOptimize(found);
    if (found != IgmList.count) state.SkipWithError("an entry where there is none");
  }
  state.SetItemsProcessed(state.iterations() * kIgmCapacity);
}
BENCHMARK(BM_NextModuleEntryScan)->Unit(benchmark::kMicrosecond);

void BM_InstallIntoLord(benchmark::State& state) {
  BenchTree tree;
  ReservedList reserved;
  const std::string list = orvbench::ModuleList(kIgmCapacity - 2, false);
  for (auto _ : state) {
    state.PauseTiming();
    tree.Write(kListFile, list);
    tree.Write(kNewsFile, "  `2The day begins.\r\n");
    state.ResumeTiming();
    if (!InstallIntoLord(orvbench::kDosLord) || IgmList.count != kIgmCapacity)
      state.SkipWithError("not installed");
  }
}
BENCHMARK(BM_InstallIntoLord)->Unit(benchmark::kMicrosecond);

void BM_UninstallFromLord(benchmark::State& state) {
  BenchTree tree;
  ReservedList reserved;
  const std::string list = orvbench::ModuleList(kIgmCapacity, true);
  for (auto _ : state) {
    state.PauseTiming();
    tree.Write(kListFile, list);
    state.ResumeTiming();
    if (!UninstallFromLord(orvbench::kDosLord) || IgmList.count != kIgmCapacity - 2) {
      state.SkipWithError("not uninstalled");
    }
  }
}
BENCHMARK(BM_UninstallFromLord)->Unit(benchmark::kMicrosecond);

}  // namespace
