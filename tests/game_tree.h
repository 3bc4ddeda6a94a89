// The end-to-end harness: a fresh game tree in a temporary folder with the
// program copied to DOORS/LORD/IGMS/ORVELT/orvecfg, run with
// DOS_DRIVES=C=<tree> either as a real process (Run) or in this process
// through a TestSystem (RunInProcess), its console and exit code captured
// and its files compared as bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/test_system.h"

namespace orvtest {

// Folders of the tree, relative to its root.
inline constexpr std::string_view kOrvelt = "DOORS/LORD/IGMS/ORVELT/";
inline constexpr std::string_view kLord = "DOORS/LORD/";
// The same folders as the program names them.
inline constexpr std::string_view kDosOrvelt = "C:\\DOORS\\LORD\\IGMS\\ORVELT\\";
inline constexpr std::string_view kDosLord = "C:\\DOORS\\LORD\\";

struct RunResult {
  std::string out;
  int code = -1;
};

class GameTree {
 public:
  GameTree();
  ~GameTree();
  GameTree(const GameTree&) = delete;
  GameTree& operator=(const GameTree&) = delete;

  const std::string& root() const { return root_; }
  std::string Host(std::string_view rel) const { return root_ + "/" + std::string(rel); }

  void Write(std::string_view rel, std::string_view bytes) const;
  std::string Read(std::string_view rel) const;  // "" when missing
  bool Exists(std::string_view rel) const;
  void MakeFolder(std::string_view rel) const;
  void SetReadOnly(std::string_view rel) const;  // clears the write bits
  long long ModTime(std::string_view rel) const;  // nanoseconds
  // Names in a folder of the tree, sorted.
  std::vector<std::string> List(std::string_view rel) const;

  // Runs the copied program with these words after word 0, feeding `input`.
  RunResult Run(const std::vector<std::string>& args, std::string_view input = "") const;
  // Runs the program's entry in this process through `sys`, whose input and
  // output serve as the console.
  int RunInProcess(TestSystem& sys, const std::vector<std::string>& args) const;

 private:
  std::string root_;
};

// "a\nb\n" as "a\r\nb\r\n": expected console text and files written with CR LF.
std::string Crlf(std::string_view text);

}  // namespace orvtest
