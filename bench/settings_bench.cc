// Benchmarks of the settings file: LoadSettings of the file as the writer
// makes it, and SaveSettings, which ends in a flush to disk and so measures
// the disk as much as the writer.
#include <benchmark/benchmark.h>

#include "bench/bench_tree.h"
#include "settings/settings.h"
#include "textio/numbers.h"
#include "textio/textfile.h"

namespace {

using orvbench::BenchTree;

std::string SettingsPath() { return std::string(orvbench::kDosOrvelt) + "ORVELT.CFG"; }

void BM_LoadSettings(benchmark::State& state) {
  BenchTree tree;
  Settings settings;
  SetDefaults(settings);
  if (!SaveSettings(SettingsPath(), settings))
    return state.SkipWithError("cannot write ORVELT.CFG");
  std::string path = SettingsPath();
  for (auto _ : state) {
    bool ok = LoadSettings(path, settings);
    benchmark::DoNotOptimize(settings);
    if (!ok) state.SkipWithError("ORVELT.CFG did not load");
  }
}
BENCHMARK(BM_LoadSettings)->Unit(benchmark::kMicrosecond);

// A hand-edited file: free spacing, lower case, comments, a hex value.
void BM_LoadSettingsHandEdited(benchmark::State& state) {
  BenchTree tree;
  Settings settings;
  SetDefaults(settings);
  std::string text = "# edited by hand\r\n\r\n";
  for (int i = 1; i <= SettingCount(); ++i) {
    std::string name = SettingName(i);
    for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    std::string value = SettingIsSwitch(i) ? (i % 2 == 0 ? "On" : "no")
                                           : std::string(NumberText(GetSetting(settings, i)));
    if (i == 3) value = "$7530";
    text += "\t" + name + "\t=  " + value + "   \r\n; note\r\n";
  }
  tree.Write(std::string(orvbench::kOrvelt) + "ORVELT.CFG", text);
  std::string path = SettingsPath();
  for (auto _ : state) {
    bool ok = LoadSettings(path, settings);
    benchmark::DoNotOptimize(settings);
    if (!ok) state.SkipWithError("ORVELT.CFG did not load");
  }
}
BENCHMARK(BM_LoadSettingsHandEdited)->Unit(benchmark::kMicrosecond);

void BM_SaveSettings(benchmark::State& state) {
  BenchTree tree;
  Settings settings;
  SetDefaults(settings);
  std::string path = SettingsPath();
  for (auto _ : state) {
    if (!SaveSettings(path, settings)) state.SkipWithError("ORVELT.CFG not written");
  }
}
BENCHMARK(BM_SaveSettings)->Unit(benchmark::kMicrosecond);

}  // namespace
