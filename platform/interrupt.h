// Removal of unfinished temporary files when the program is interrupted
// (Ctrl-C, SIGTERM, a hang-up): the handler unlinks every file registered
// here, then lets the signal end the program as it would have.
#pragma once

namespace platform {

void InstallInterruptCleanup();
void RegisterTemp(const char* host_path);
void UnregisterTemp(const char* host_path);

}  // namespace platform
