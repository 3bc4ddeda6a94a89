// The error of a failed system call, as both systems give it: its number
// and the system's words for it.
#pragma once

#include <string>

namespace platform {

// The system's error number of the call that just failed; never 0.
int LastSystemError();

// The system's own words for one of its error numbers (ErrorText gives the
// words for this layer's own codes).
std::string SystemErrorText(int error);

}  // namespace platform
