// Code page 437, the DOS character set that the game writes its log in, for
// showing the log in its own characters on a terminal that takes UTF-8.
#pragma once

#include <string>
#include <string_view>

// The Unicode code point of each byte from 128 to 255 (index byte - 128).
extern const char16_t kCp437High[128];

// Appends `bytes` to *out with every byte from 128 to 255 as its code page
// 437 character in UTF-8; bytes below 128 stay as they are.
void AppendCp437AsUtf8(std::string_view bytes, std::string* out);
