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

// The host system with the console's output dropped and its input at end.
class QuietSystem : public platform::System {
 public:
  explicit QuietSystem(platform::System& host) : host_(host) {}

  int OpenRead(std::string_view name, platform::FileId* file) override { return host_.OpenRead(name, file); }
  int OpenAppend(std::string_view name, platform::FileId* file, std::uint64_t* size) override {
    return host_.OpenAppend(name, file, size);
  }
  int CreateReplacement(std::string_view name, platform::FileId* file, platform::Replacement* r) override {
    return host_.CreateReplacement(name, file, r);
  }
  int Read(platform::FileId file, char* buf, std::size_t cap, std::size_t* got) override {
    return host_.Read(file, buf, cap, got);
  }
  int Write(platform::FileId file, const char* buf, std::size_t n) override { return host_.Write(file, buf, n); }
  int Sync(platform::FileId file) override { return host_.Sync(file); }
  int Close(platform::FileId file) override { return host_.Close(file); }
  int CommitReplacement(const platform::Replacement& r) override { return host_.CommitReplacement(r); }
  int SyncFolder(const platform::Replacement& r) override { return host_.SyncFolder(r); }
  int Delete(std::string_view name) override { return host_.Delete(name); }
  void DiscardReplacement(platform::FileId file, const platform::Replacement& r) override {
    host_.DiscardReplacement(file, r);
  }
  int Append(platform::FileId file, const char* buf, std::size_t n, std::uint64_t* start,
             std::uint64_t* end) override {
    return host_.Append(file, buf, n, start, end);
  }
  void CutBack(platform::FileId file, std::uint64_t start, std::uint64_t end) override {
    host_.CutBack(file, start, end);
  }
  int LockFile(std::string_view name, int wait_ms, platform::FileId* lock, platform::FileStamp* stamp) override {
    return host_.LockFile(name, wait_ms, lock, stamp);
  }
  void UnlockFile(platform::FileId lock) override { host_.UnlockFile(lock); }
  void NewJob() override { host_.NewJob(); }
  int StampFile(std::string_view name, platform::FileStamp* stamp) override { return host_.StampFile(name, stamp); }

  void ConsoleOut(std::string_view) override {}
  void ConsoleFlush() override {}
  bool ConsoleIn(std::string* line) override {
    line->clear();
    return false;
  }

  std::string ProgramPath() override { return std::string(kDosOrvelt) + "ORVECFG"; }
  void* ReserveBlock(std::size_t bytes) override { return host_.ReserveBlock(bytes); }
  void ReleaseBlock(void* block) override { host_.ReleaseBlock(block); }

 private:
  platform::System& host_;
};

}  // namespace

BenchTree::BenchTree() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orvbench.XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  root_ = pattern;
  std::filesystem::create_directories(Host(kOrvelt));
  setenv("DOS_DRIVES", ("C=" + root_).c_str(), 1);
  quiet_ = std::make_unique<QuietSystem>(platform::HostSystem());
  previous_ = platform::SetSystem(quiet_.get());
  ResetModuleStrings();
  GameFolder = kDosOrvelt;
}

BenchTree::~BenchTree() {
  platform::SetSystem(previous_);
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
    int n = k % 2 == 0 ? std::snprintf(line, sizeof line, "C:\\DOORS\\LORD\\IGMS\\MOD%03d\\MOD%03d.EXE * C:\\DOORS\\LORD\\",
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
  out.reserve(static_cast<std::size_t>(lines) * 64);
  for (int k = 1; k <= lines; ++k) {
    char line[128];
    int n = std::snprintf(line, sizeof line, "`2Day %5d: `0Player %04d `2won `%%%d `2gold at the tables.\r\n",
                          k / 100 + 1, k % 997, (k * 37) % 100000);
    out.append(line, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace orvbench
