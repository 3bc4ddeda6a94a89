// Names for the Windows system's wide calls, shared by the system
// (files_win.cc and the files beside it) and its interrupt handler (interrupt_win.cc): the
// program's names are bytes in the code page of the system's file calls, and a name too long for a
// plain path (MAX_PATH) is reached by its full path with the
// \\?\ mark, which only the wide calls take.
#pragma once

#include <windows.h>

#include <string>

namespace platform {

// A name in the system's wide form, from the code page that the file calls
// of the A kind use.
inline std::wstring Wide(const std::string& name) {
  UINT page = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  int n = MultiByteToWideChar(page, 0, name.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(page, 0, name.c_str(), -1, out.data(), n);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

// A full path with the mark \\?\ (\\?\UNC\ for a share), which the wide
// calls take at any length.
inline std::wstring Marked(const std::wstring& full) {
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The full path of a name; one too long for a plain path is marked.
inline std::wstring FullPath(const std::string& name) {
  std::wstring wide = Wide(name);
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full.size() < MAX_PATH ? full : Marked(full);
}

}  // namespace platform
