// The one pending error that every file and console operation shares: a
// failed call leaves its error code pending, and while one is, the file and
// console operations do nothing until the caller takes it (TakeError) or
// drops it on purpose (DropError).
#pragma once

namespace textio_detail {
// The pending error's code; 0 while none is. Read and set only through the
// calls below.
inline int pending_error = 0;
}  // namespace textio_detail

// Is an error pending: the console does nothing while one is.
inline bool ErrorPending() { return textio_detail::pending_error != 0; }

// The pending error's code, 0 when none; none is pending afterwards.
inline int TakeError() {
  int code = textio_detail::pending_error;
  textio_detail::pending_error = 0;
  return code;
}

// Drops the pending error, where a failure changes nothing for the caller
// or has been told already.
inline void DropError() { textio_detail::pending_error = 0; }

// Leaves `code` pending, as a failed call does; tests start from it too.
inline void SetError(int code) { textio_detail::pending_error = code; }
