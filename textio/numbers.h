// Numbers in text: the one whole signed 32-bit number a text may hold (with
// an optional sign and base mark), and its plain decimal text.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"

// True and *value when the text holds one whole number and nothing else.
bool TextToNumber(std::string_view text, std::int32_t* value);
Text NumberText(std::int32_t value);
