// The host's process on Windows: the program's own path and typed folders
// by their full names, lines on standard error, and the one large block.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files/file_checks_win.h"
#include "platform/files/write_all_win.h"
#include "platform/process/process.h"

namespace platform {
namespace {

class WinProcess : public Process {
 public:
  // The program's path in the OEM code page, as the file calls name files.
  WinProcess() { SetFileApisToOEM(); }

  std::string ProgramPath() override {
    std::vector<char> buf(MAX_PATH);
    for (;;) {
      DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
      if (n == 0) return "";
      if (n < buf.size()) return PlainForm(std::string(buf.data(), n));
      if (buf.size() >= 32768) return "";
      buf.resize(buf.size() * 2);
    }
  }

  // A name typed otherwise than as an absolute name with a drive letter and
  // backslashes only is given its full name, as the program's own is. The
  // system's device forms and network names (two separators, or "\??\", at
  // the start) are left as typed: the file calls refuse the device forms.
  std::string DosFolderName(std::string_view typed) override {
    std::string name(typed);
    bool exact = name.size() >= 3 && name[1] == ':' && name[2] == '\\' &&
                 ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')) &&
                 name.find('/') == std::string::npos;
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    bool device = name.size() >= 2 && separator(name[0]) && (separator(name[1]) || name[1] == '?');
    if (exact || device) return name;
    if (name.empty()) name = ".";
    std::vector<char> buf(MAX_PATH);
    DWORD n = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    if (n >= buf.size()) {
      buf.resize(n + 1);
      n = GetFullPathNameA(name.c_str(), static_cast<DWORD>(buf.size()), buf.data(), nullptr);
    }
    if (n == 0 || n >= buf.size()) return std::string(typed);
    return PlainForm(std::string(buf.data(), n));
  }

  void Tell(std::string_view line) override {
    std::string out = "orvecfg: " + std::string(line) + "\r\n";
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), out.data(), out.size());
  }

  void* ReserveBlock(std::size_t bytes) override { return std::malloc(bytes); }
  void ReleaseBlock(void* block) override { std::free(block); }
};

}  // namespace

Process& HostProcess() {
  static WinProcess host;
  return host;
}

}  // namespace platform
