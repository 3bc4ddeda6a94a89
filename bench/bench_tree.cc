// The benchmarks' temporary game tree: see bench_tree.h.
#include "bench/bench_tree.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/module_strings.h"
#include "lord/igm_list.h"

namespace orvbench {
namespace {

// The console with its output dropped and its input at end.
class QuietConsole : public platform::Console {
 public:
  void Out(std::string_view) override {}
  void Flush() override {}
  // Reports end of input at once, with the line emptied, so a prompt reached during a benchmark
  // can't wait for typing.
  bool In(std::string* line) override {
    line->clear();
    return false;
  }
};

// The host's process, run as the program in the tree's orvelt folder.
class TreeProcess : public platform::Process {
 public:
  std::string ProgramPath() override { return std::string(kDosOrvelt) + "ORVECFG"; }
  void Tell(std::string_view line) override { platform::HostProcess().Tell(line); }
  void* ReserveBlock(std::size_t bytes) override {
    return platform::HostProcess().ReserveBlock(bytes);
  }
  void ReleaseBlock(void* block) override { platform::HostProcess().ReleaseBlock(block); }
};

}  // namespace

BenchTree::BenchTree() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvbench.XXXXXX").string();
  // mkdtemp swaps the six X's for a unique suffix inside the string's own buffer, so pattern then
  // names the new folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  // Host reads root_, which must be set by now; missing parents are made too, DOORS/LORD among
  // them, so files can go in either folder.
  std::filesystem::create_directories(Host(kOrvelt));
  setenv("DOS_DRIVES", ("C=" + root_).c_str(), 1);
  console_ = std::make_unique<QuietConsole>();
  process_ = std::make_unique<TreeProcess>();
  previous_console_ = platform::SetConsole(console_.get());
  previous_process_ = platform::SetProcess(process_.get());
  ResetModuleStrings();
  GameFolder = kDosOrvelt;
}

BenchTree::~BenchTree() {
  // The platform goes back to the earlier console and process before the members that own the
  // replacements are destroyed, so it keeps no dangling pointers.
  platform::SetConsole(previous_console_);
  platform::SetProcess(previous_process_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void BenchTree::Write(std::string_view rel, std::string_view bytes) const {
  std::ofstream out(Host(rel), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + Host(rel));
}

std::string ModuleList(int lines, bool with_module) {
  std::string out;
  int others = with_module ? lines - 2 : lines;
  for (int k = 0; k < others; ++k) {
    char line[128];
    // Even k gives a command line and odd k its name line; k / 2 gives both the same number, so k
    // = 6 and 7 make MOD003 and Tale 003.
    int n = k % 2 == 0
                ? std::snprintf(line, sizeof line,
                                "C:\\DOORS\\LORD\\IGMS\\MOD%03d\\MOD%03d.EXE * C:\\DOORS\\LORD\\",
                                k / 2, k / 2)
                : std::snprintf(line, sizeof line, "`%%Tale %03d `0of the forest", k / 2);
    out.append(line, static_cast<std::size_t>(n));
    out += "\r\n";
  }
  if (with_module) {
    out += std::string(kDosOrvelt) + "ORVELT.EXE * " + std::string(kDosLord) + "\r\n";
    out += std::string(ModuleDisplayName) + "\r\n";
  }
  return out;
}

std::string ActivityLog(int lines) {
  std::string out;
  // A line with a five-digit day and a five-digit amount is exactly 64 bytes, so up to there the
  // string never has to grow.
  out.reserve(static_cast<std::size_t>(lines) * 64);
  for (int k = 1; k <= lines; ++k) {
    char line[128];
    // For k = 3000 the line has day 31, player 0009 (3000 % 997) and 11000 gold (111000 % 100000).
    int n = std::snprintf(line, sizeof line,
                          "`2Day %5d: `0Player %04d `2won `%%%d `2gold at the tables.\r\n",
                          k / 100 + 1, k % 997, (k * 37) % 100000);
    out.append(line, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace orvbench
