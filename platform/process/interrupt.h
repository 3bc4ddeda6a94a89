// Removal of unfinished temporary files when the program is interrupted
// (Ctrl-C, SIGTERM, a hang-up, SIGUSR1, an alarm, a CPU limit: every signal
// that would end it): the handler unlinks every file registered (platform/files/interrupt_temps.h),
// then lets the signal end the program as it would have.
#pragma once

#include "platform/files/interrupt_temps.h"

namespace platform {

void InstallInterruptCleanup();

}  // namespace platform
