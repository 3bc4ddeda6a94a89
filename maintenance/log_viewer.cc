// The activity log viewer: ORVELT.LOG shown twenty lines a page, read a line
// at a time through the file's fixed buffer so a log of any size takes the
// same memory.
#include <cstdint>

#include "common/file_names.h"
#include "common/helpers.h"
#include "maintenance/maintenance.h"
#include "textio/console.h"
#include "textio/textfile.h"

namespace {
constexpr int kPageLines = 20;
}

void ViewActivityLog() {
  TextFile log;
  OpenForReading(log, ActivityLogFilePath());
  if (TakeError() != 0) {
    ConsoleWriteLine("No ORVELT.LOG yet.");
    return;
  }
  // Wide, so the pauses keep coming every twentieth line past 32767 lines.
  std::int64_t shown = 0;
  while (!AtEnd(log)) {
    ConsoleWriteLine(ReadLine(log));
    ++shown;
    if (shown % kPageLines == 0) {
      ConsoleWrite("-- Enter for more, Q to stop -- ");
      if (UpperCase(ConsoleReadLine()) == "Q") break;
    }
  }
  // A read that failed has simply ended the listing; neither it nor a failed
  // close is worth a message, and neither may be left pending for the menu.
  TakeError();
  CloseFile(log);
  TakeError();
}
