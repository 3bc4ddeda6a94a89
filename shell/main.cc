// orvecfg: the set-up program of Brackenmor's Orvelt.
#include <string_view>
#include <vector>

#include "platform/process/interrupt.h"
#include "platform/system.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
  // Set before RunProgram, which takes the program's path from the system, not from word 0; with
  // argc 0 it is empty.
  platform::SetStartPath(argc > 0 ? argv[0] : "");
  platform::InstallInterruptCleanup();
  std::vector<std::string_view> words(argv, argv + argc);
  int code = RunProgram(words);
  // The exit code is already settled, so a failed flush leaves it unchanged.
  platform::Con().Flush();
  return code;
}
