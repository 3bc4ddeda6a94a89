// The words for an error code: see files.h (ErrorText) and system_errors.h.
#include <string>

#include "platform/files/files.h"
#include "platform/files/system_errors.h"

namespace platform {

std::string ErrorText(int error) {
  switch (error) {
    case kErrReadOnly: return "read-only";
    case kErrLocked: return "another program held its lock for the whole wait";
    case kErrShortWrite: return "the system took fewer bytes than it was given";
    case kErrRefused: return "refused as root";
    case kErrNoDrive: return "on no drive that DOS_DRIVES maps";
    case kErrNameTooLong: return "a name longer than 255 characters";
    case kErrReplaced: return "another program put a file of its own in its place";
    default: return SystemErrorText(error);
  }
}

}  // namespace platform
