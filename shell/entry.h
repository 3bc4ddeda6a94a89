// The program's entry: start-up, the command words DEFAULTS, INSTALL and
// UNINSTALL, and the set-up menu for anything else.
#pragma once

#include <string_view>
#include <vector>

// Runs the program with its command-line words (word 0, the program's own
// path, comes from the system instead) and gives the exit code.
int RunProgram(const std::vector<std::string_view>& words);

// 1 when a command word's job failed, 203 when memory is short at start.
enum : int { kExitOk = 0, kExitFailed = 1, kExitNoMemory = 203 };
