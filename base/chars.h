// The character rules every layer shares, the platform layer included:
// DOS upper-casing, which changes a to z only, and the blanks trimmed from
// typed answers, settings lines and DOS_DRIVES entries (codes 0 to 32), and
// names compared as DOS compares them.
#pragma once

#include <cstddef>
#include <string_view>

inline char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Whether `a` and `b` are the same name under DOS upper-casing.
inline bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}
