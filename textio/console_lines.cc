// Console lines: see console_lines.h.
#include "textio/console_lines.h"

#include <string>

#include "platform/console/console.h"
#include "textio/textfile.h"

namespace {
constexpr std::size_t kMaxTyped = 254;
}

void ConsoleWrite(std::string_view text) {
  if (ErrorPending()) return;
  platform::Con().Out(text);
}

void ConsoleWriteInPlace(std::string_view text) {
  if (ErrorPending()) return;
  platform::Con().OutInPlace(text);
}

// An error pending drops the texts and `between` together, so no separator shows alone.
void ConsoleWriteInPlace(std::span<const std::string_view> texts, std::string_view between) {
  if (ErrorPending()) return;
  platform::Con().OutManyInPlace(texts.data(), texts.size(), between);
}

void ConsoleWriteLine(std::string_view text) {
  if (ErrorPending()) return;
  platform::Con().OutLine(text);
}

// Answers even while an error is pending, when ConsoleReadLine takes no input: a loop that reads
// until this is true must also stop on an error.
bool ConsoleInputEnded() { return platform::Con().InputEnded(); }

bool ConsoleTakesUtf8() { return platform::Con().TakesUtf8(); }

Text ConsoleReadLine() {
  if (ErrorPending()) return Text();
  std::string line;
  platform::Con().In(&line);
  // At most one CR comes off: "ab\r\r" gives "ab\r". The cut comes after, so 300 characters become
  // the first 254.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxTyped) line.resize(kMaxTyped);
  return Text(line);
}
