// Shared helpers: see helpers.h.
#include "common/helpers.h"

#include "base/chars.h"
#include "common/module_strings.h"
#include "textio/console_lines.h"

Text AskWithDefault(std::string_view question, TextPiece default_answer) {
  ConsoleWrite(Join({question, " [", default_answer.chars, "]: "}));
  Text answer = TrimBlanks(ConsoleReadLine());
  return answer.empty() ? Text(default_answer) : answer;
}

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

Text TrimBlanks(TextPiece piece) {
  piece.chars = TrimmedView(piece.chars);
  // The piece keeps its cut mark, so a trimmed text stays marked even when it is now short.
  return piece;
}

Text UpperCase(TextPiece text) {
  Text t = text;
  for (std::size_t i = 0; i < t.size(); ++i) t.set(i, UpperChar(t[i]));
  return t;
}

Text WithBackslash(TextPiece folder) {
  Text t = folder;
  // At 255 characters the backslash is dropped and the text marked cut.
  if (!t.empty() && t.back() != '\\') t += '\\';
  return t;
}

Text DefaultLordFolder() {
  Text copy = GameFolder;
  for (int pass = 0; pass < 2; ++pass) {
    if (!copy.empty() && copy.back() == '\\') copy.pop_back();
    while (!copy.empty() && copy.back() != '\\') copy.pop_back();
  }
  return copy.empty() ? GameFolder : copy;
}
