// The character rules every layer shares, the platform layer included:
// DOS upper-casing, which changes a to z only, and the blanks trimmed from
// typed answers, settings lines and DOS_DRIVES entries (codes 0 to 32).
#pragma once

inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
