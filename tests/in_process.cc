// GameTree::RunInProcess, apart from the rest of the harness because it
// links the whole program: see game_tree.h.
#include "tests/game_tree.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell/entry.h"

namespace orvtest {

int GameTree::RunInProcess(TestSystem& sys, const std::vector<std::string>& args) const {
#ifndef _WIN32
  setenv("DOS_DRIVES", ("C=" + root_).c_str(), 1);
#endif
#ifdef _WIN32
  if (sys.tree_program) sys.program_path = DosOrvelt() + "ORVECFG.EXE";
#else
  if (sys.tree_program) sys.program_path = DosOrvelt() + "ORVECFG";  // as DOS_DRIVES names it
#endif
  UseSystem use(sys);
  std::vector<std::string_view> words{"ORVECFG"};
  for (const std::string& a : args) words.push_back(a);
  return RunProgram(words);
}

}  // namespace orvtest
