// The one loop on Windows that hands bytes to a handle until all are
// written: the file calls (Write and Append), the console and the lines on
// standard error go through it. Header only, so that the console uses it
// without linking the file calls.
#pragma once

#include <windows.h>

#include <cstddef>

#include "platform/files/files.h"

namespace platform {

// Writes all `n` bytes at `buf` to `h`, a piece at a time (WriteFile takes
// at most a DWORD's count, and may take less than it was given). With
// `at_end`, each piece goes to the end of the file as it is at that moment;
// `landed(put)` is called after each piece, and a code other than 0 from it
// ends the write with that code. 0, the system's error code, or
// kErrShortWrite when it took no byte.
template <typename Landed>
int WriteAll(HANDLE h, const char* buf, std::size_t n, bool at_end, Landed landed) {
  while (n > 0) {
    DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD put = 0;
    OVERLAPPED end_of_file{};
    end_of_file.Offset = 0xFFFFFFFF;
    end_of_file.OffsetHigh = 0xFFFFFFFF;
    if (!WriteFile(h, buf, want, &put, at_end ? &end_of_file : nullptr)) {
      DWORD e = GetLastError();
      return e != 0 ? static_cast<int>(e) : ERROR_GEN_FAILURE;
    }
    if (put == 0) return kErrShortWrite;
    if (int rc = landed(put); rc != 0) return rc;
    buf += put;
    n -= put;
  }
  return 0;
}

inline int WriteAll(HANDLE h, const char* buf, std::size_t n) {
  return WriteAll(h, buf, n, false, [](DWORD) { return 0; });
}

}  // namespace platform
