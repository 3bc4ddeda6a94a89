// Small shared helpers: the console prompt with a default answer, trimming
// and upper-casing of texts, and the folder helpers. None of them can fail.
// A result built from a cut text is marked cut too (see text.h).
#pragma once

#include <string_view>

#include "base/text.h"

// Shows `question [default]: `, reads a line and gives it trimmed, or the
// default (as given) when nothing but blanks was typed.
Text AskWithDefault(std::string_view question, TextPiece default_answer);
// Removes characters of codes 0 to 32 from both ends.
Text TrimBlanks(TextPiece text);
// The same, as a view into `text`: nothing is copied.
std::string_view TrimmedView(std::string_view text);
// a-z made capital; nothing else changes.
Text UpperCase(TextPiece text);
// The folder ending in a backslash, unless it is empty (or has no room).
Text WithBackslash(TextPiece folder);
// The folder two levels above GameFolder, or GameFolder itself.
Text DefaultLordFolder();
