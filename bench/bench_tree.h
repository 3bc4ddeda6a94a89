// A game tree in a temporary folder for the benchmarks that touch files:
// DOS_DRIVES maps C: to it, GameFolder is its orvelt folder, and the console
// output of the routines under measure is dropped, so it neither costs a
// terminal's time nor mixes with the benchmark's report.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace orvbench {

// Folders of the tree, relative to its root and as the program names them.
inline constexpr std::string_view kOrvelt = "DOORS/LORD/IGMS/ORVELT/";
inline constexpr std::string_view kLord = "DOORS/LORD/";
inline constexpr std::string_view kDosOrvelt = "C:\\DOORS\\LORD\\IGMS\\ORVELT\\";
inline constexpr std::string_view kDosLord = "C:\\DOORS\\LORD\\";

class BenchTree {
 public:
  BenchTree();
  ~BenchTree();
  BenchTree(const BenchTree&) = delete;
  BenchTree& operator=(const BenchTree&) = delete;

  std::string Host(std::string_view rel) const { return root_ + "/" + std::string(rel); }
  // Writes the file plainly (no fsync): the benchmarks' own set-up.
  void Write(std::string_view rel, std::string_view bytes) const;

 private:
  std::string root_;
  std::unique_ptr<platform::Console> console_;
  std::unique_ptr<platform::Process> process_;
  platform::Console* previous_console_ = nullptr;
  platform::Process* previous_process_ = nullptr;
};

// A module list of `lines` lines as a busy LORD has it: pairs of other
// modules' command and name lines, CR LF throughout. With `with_module`, its
// last two lines are this module's pair as install writes it.
std::string ModuleList(int lines, bool with_module);

// An activity log of `lines` lines in the game's manner, CR LF throughout.
std::string ActivityLog(int lines);

}  // namespace orvbench
