// Numbers in text: the one whole signed 32-bit number a text may hold (with
// an optional sign and base mark), its plain decimal text, and the
// upper-casing of one character.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/text.h"

// True and *value when the text holds one whole number and nothing else.
bool TextToNumber(std::string_view text, std::int32_t* value);
Text NumberText(std::int32_t value);
inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
