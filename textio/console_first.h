// What was said shows before a file is touched: textio holds the console's
// output, so it hands it over before it opens, locks, replaces or removes a
// file or tells about one, which may wait or fail; and the bytes it shows
// from where they lie in a file's read buffer go before that buffer is read
// into or the file is closed. The file calls themselves know no console.
#pragma once

#include "platform/console/console.h"

// Before a file is opened, locked, put in place, removed, looked at for a
// replacement or told about.
inline void ShowConsoleFirst() { platform::Con().Flush(); }

// Before a file is read or closed: the bytes shown from where they lie.
inline void ShowInPlaceFirst() { platform::Con().FlushInPlace(); }
