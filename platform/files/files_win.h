// The Windows file calls themselves, which tell nothing of a failure:
// HostFiles (telling_files_win.cc) tells it.
#pragma once

#include "platform/files/files.h"

namespace platform {

// The system's file calls, one for the whole run.
Files& WinFileCalls();

}  // namespace platform
