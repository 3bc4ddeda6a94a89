// Console lines: text shown at the cursor, lines ended by CR LF, and one typed
// line read at a time. Like the file operations, they do nothing while an
// error is pending.
#pragma once

#include <span>
#include <string_view>

#include "base/text.h"

void ConsoleWrite(std::string_view text);
void ConsoleWriteLine(std::string_view text);
// ConsoleWrite of bytes that stay as they are until the next open, read or
// close of a file or the next console read, such as lines in a file's read
// buffer: they may be shown from where they lie, without a copy.
void ConsoleWriteInPlace(std::string_view text);
// ConsoleWriteInPlace of each text in turn with `between` after each but the
// last, at the cost of one call; `between` stays as it is for good (a
// constant text).
void ConsoleWriteInPlace(std::span<const std::string_view> texts, std::string_view between);
// The typed line without its line end, at most 254 characters; an empty line
// at the end of input.
Text ConsoleReadLine();
// True once the input has ended: every later ConsoleReadLine is empty.
bool ConsoleInputEnded();
// True when the screen takes UTF-8 (a terminal with such a locale).
bool ConsoleTakesUtf8();
