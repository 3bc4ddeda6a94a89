// What the POSIX file and process hosts share: the folders that hold the
// program, lines on standard error, and the host's own paths.
#pragma once

#include <string>
#include <vector>

#include "platform/files/dos_names_posix.h"

namespace platform {

// The folders that hold the program, once the process host's ProgramPath
// has found them: the file host finds names through them.
extern std::vector<OwnFolder> own_folders;

// One line on standard error, for the operator and never for the console.
void ReportOnStderr(const std::string& line);

// A file call that failed: one line on standard error with the host path
// and the system's words for the error, unless the file is simply not there.
int ReportFileError(const std::string& host, int rc);

// `path` with its links, dots and doubled slashes resolved; `path` itself
// when that fails.
std::string RealPath(const std::string& path);

// The current folder; "" when it can't be had.
std::string CurrentFolder();

}  // namespace platform
