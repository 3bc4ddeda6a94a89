// The activity log viewer: ORVELT.LOG shown twenty lines a page, read a line
// at a time through the file's fixed buffer so a log of any size takes the
// same memory. On a terminal that takes UTF-8 the log's DOS characters are
// shown as what they stand for; anywhere else its bytes go out as they are.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/file_names.h"
#include "common/helpers.h"
#include "maintenance/cp437.h"
#include "maintenance/maintenance.h"
#include "textio/console_lines.h"
#include "textio/textfile.h"

namespace {
constexpr int kPageLines = 20;
constexpr int kMostRuns = 64;
constexpr std::string_view kPause = "-- Enter for more, Q to stop -- ";
}  // namespace

void ViewActivityLog() {
  // A log may be long: it is read in blocks of 256 KiB, in few reads. The
  // block outlives the file, whose close lets go of the lines shown from it.
  // It starts on a page, so that the system's copy into it writes whole
  // cache lines, each page of the file into one page of the block.
  alignas(4096) char block[1 << 18];
  TextFile log;
  UseReadBuffer(log, block, sizeof block);
  OpenForReading(log, ActivityLogFilePath());
  if (TakeError() != 0) {
    ConsoleWriteLine("No ORVELT.LOG yet.");
    return;
  }
  // Wide, so the pauses keep coming every twentieth line past 32767 lines.
  std::int64_t shown = 0;
  const bool own_characters = ConsoleTakesUtf8();
  std::string shown_line;
  std::string_view runs[kMostRuns];
  while (!AtEnd(log)) {
    // Lines that go out as they stand in the file go to the console as one
    // run, up to the next pause. Once the input has ended no reply is read
    // at a pause, and the runs of the whole read block go at once, each but
    // the last with the pause after it.
    int first = kPageLines - static_cast<int>(shown % kPageLines);
    int most = ConsoleInputEnded() ? kMostRuns : 1;
    int last = 0;
    int count = own_characters ? 0 : TakePlainRuns(log, first, kPageLines, runs, most, &last);
    if (count > 0) {
      // From the read block, until its next read, the pauses between the runs.
      ConsoleWriteInPlace(std::span(runs, static_cast<std::size_t>(count)), kPause);
      shown += count == 1 ? last : first + (count - 2) * kPageLines + last;
    } else {
      if (own_characters) {
        shown_line.clear();
        AppendCp437AsUtf8(ReadLine(log), &shown_line);
        ConsoleWriteLine(shown_line);
      } else {
        ConsoleWriteLine(ReadLine(log));
      }
      ++shown;
    }
    if (shown % kPageLines == 0) {
      ConsoleWrite(kPause);
      // Once the input has ended every reply is empty: none need be read.
      if (!ConsoleInputEnded() && UpperCase(ConsoleReadLine()) == "Q") break;
    }
  }
  // A read that failed has simply ended the listing; neither it nor a failed
  // close is worth a message, and neither may be left pending for the menu.
  DropError();
  CloseFile(log);
  DropError();
}
