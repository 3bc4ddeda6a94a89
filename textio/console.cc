// Console lines: see console.h.
#include "textio/console.h"

#include <string>

#include "platform/system.h"
#include "textio/textfile.h"

namespace {
// One below the 255 characters a Text holds, so a long line is cut here and not by Text.
constexpr std::size_t kMaxTyped = 254;
}

void ConsoleWrite(std::string_view text) {
  if (ErrorPending()) return;
  platform::Sys().ConsoleOut(text);
}

void ConsoleWriteInPlace(std::string_view text) {
  if (ErrorPending()) return;
  platform::Sys().ConsoleOutInPlace(text);
}

// The pending error is looked at once for the whole batch: either every text is handed on or none
// is.
void ConsoleWriteInPlace(std::span<const std::string_view> texts) {
  if (ErrorPending()) return;
  platform::Sys().ConsoleOutManyInPlace(texts.data(), texts.size());
}

void ConsoleWriteLine(std::string_view text) {
  if (ErrorPending()) return;
  platform::Sys().ConsoleOutLine(text);
}

bool ConsoleInputEnded() { return platform::Sys().ConsoleInputEnded(); }

bool ConsoleTakesUtf8() { return platform::Sys().ConsoleTakesUtf8(); }

Text ConsoleReadLine() {
  if (ErrorPending()) return Text();
  std::string line;
  platform::Sys().ConsoleIn(&line);
  // The CR goes before the length is checked, so 254 characters and a CR keep all 254.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxTyped) line.resize(kMaxTyped);
  return Text(line);
}
