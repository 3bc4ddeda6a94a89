// The one loop on POSIX that hands bytes to a descriptor until all are
// written: the file calls, the console and the lines on standard error go
// through it.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "platform/files/files.h"

namespace platform {

// Writes all `n` bytes at `buf` to `fd`, again after an interrupted call.
// With `wait_for_room`, a descriptor left non-blocking that is full is
// waited on, asleep, until it takes more; without, that is a failure.
// 0, the system's error code, or kErrShortWrite when it took no byte.
inline int WriteAll(int fd, const char* buf, std::size_t n, bool wait_for_room) {
  while (n > 0) {
    ssize_t put = write(fd, buf, n);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EAGAIN && wait_for_room) {
      struct pollfd p = {fd, POLLOUT, 0};
      poll(&p, 1, -1);
      continue;
    }
    if (put < 0) return errno != 0 ? errno : EIO;
    if (put == 0) return kErrShortWrite;
    buf += put;
    n -= static_cast<std::size_t>(put);
  }
  return 0;
}

}  // namespace platform
